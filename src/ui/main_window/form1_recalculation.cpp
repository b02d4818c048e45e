// The recalculation: every row's values, the totals over the selection, the counts.

#include "ui/main_window/form1.h"

#include "core/format/rounding.h"
#include "core/rows/file_list_model.h"
#include "core/rows/load_totals.h"
#include "ui/main_window/liste_view.h"
#include "ui/main_window/wait_cursor.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

void Form1::ChkSituation()
{
    const float speed = RateFactor * AvailFactor;
    SelectedCount = 0;
    LoadTotals totals;

    WaitCursor waitCursor(this);
    progress_->setRange(0, 100);
    const int rowCount = model_->rowCount();

    model_->measureAll(speed);

    const std::vector<char> selected = selectedRowMask();
    for (int row = 0; row < rowCount; ++row) {
        progress_->setValue(static_cast<int>(roundHalfEven((row + 1) * 100.0 / rowCount)));
        if (!selected[static_cast<std::size_t>(row)])
            continue;
        // A row whose file cannot be read stays selected and counted, but adds nothing.
        totals.add(model_->fileRow(row));
        ++SelectedCount;
    }

    btn_[4]->setEnabled(SelectedCount > 0);
    btn_[8]->setEnabled(SelectedCount > 0);

    statusStatistic_->setText(fileCountText(rowCount) + QStringLiteral(", davon ") +
                              QString::number(SelectedCount) + QStringLiteral(" ausgewählt"));

    gesamtzeitLabel_->setText(totals.text());

    progress_->setValue(0);
}
