// The transfer-rate profiles and the two sliders.

#include "ui/main_window/form1.h"

#include "core/rows/file_list_model.h"
#include "core/settings/settings_store.h"

#include <QLabel>
#include <QSlider>

void Form1::DefTransferRate(int index, const QString& name, float rate)
{
    Q_ASSERT(index >= 1 && index <= TransferProfileCount);
    TransferProfile& profile = TransferProfiles[static_cast<std::size_t>(index - 1)];
    profile.Name = name;
    profile.Rate = rate;
}

const TransferProfile& Form1::transferProfile(int number) const
{
    return TransferProfiles[static_cast<std::size_t>(qBound(1, number, TransferProfileCount) - 1)];
}

void Form1::ServeRegler(int index)
{
    const int position = regler_[index]->value();
    QString text;
    if (index == 0) {
        const TransferProfile& profile = transferProfile(position);
        text = profile.Name;
        RateFactor = profile.Rate / 8;
    } else {
        text = QString::number(position) + QStringLiteral(" %");
        AvailFactor = availabilityFactor(position);
    }
    // While a preset is chosen, the slider keeps its position and the label names the preset.
    if (index != 0 || !preset_) {
        reglerLabel_[index]->setText(text);
        // A screen reader reads a slider's position as a bare number; the profile's name or
        // the percentage is what the user chose, so it goes with the slider.
        regler_[index]->setAccessibleDescription(text);
    }
    const SliderSetting& setting = index == 0 ? TransferRateSetting : AvailabilitySetting;
    // Dragged, the slider reports dozens of positions a second; the file gets the one it rests
    // at.
    storeSettingSoon(QLatin1String(setting.key), qint64(position));
    // The times follow the thumb at once; the files are read afresh meanwhile.
    if (model_->rowCount() > 0)
        recalculateFromKnownLengths();
}

// Qt reports dragging, clicking and keys through one notification; every position it reports
// is applied at once, so the totals follow the thumb while it is dragged.
void Form1::Regler_Change(int index)
{
    ServeRegler(index);
}
