// Saving the list's figures to a file: the same documents that "ladeuhr --report" writes, made
// by the same writers, for the selected rows (all rows when none is selected) at the window's
// current profile and availability.

#include "ui/main_window/form1.h"

#include "core/format/name_escape.h"
#include "core/page/page_url.h"
#include "core/rows/file_list_model.h"
#include "core/rows/path_list.h"
#include "report/given_rows.h"
#include "report/report_document.h"
#include "report/report_facts.h"
#include "report/report_pages.h"
#include "report/report_settings.h"
#include "ui/main_window/liste_view.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/save_file_dialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSlider>

#include <algorithm>
#include <vector>

namespace {

// The rows of the list, selected or all, in list order.
std::vector<int> exportedRows(const ListeView& liste, const FileListModel& model)
{
    const std::vector<char> selected = liste.selectedRowMask();
    const bool none = std::find(selected.begin(), selected.end(), 1) == selected.end();
    std::vector<int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (none || selected[std::size_t(row)])
            rows.push_back(row);
    }
    return rows;
}

std::vector<FileRow> fileRows(const FileListModel& model, const std::vector<int>& rows)
{
    std::vector<FileRow> taken;
    taken.reserve(rows.size());
    for (const int row : rows)
        taken.push_back(model.fileRow(row));
    return taken;
}

// The list's rows as the report's writers read them, with the bytes each row is sent as and
// the durations as the list shows them, and in page mode what the pages could not load.
class ListRows : public GivenRows
{
public:
    ListRows(const FileListModel& model, const Compression& compression,
             const std::vector<int>& rows, QHash<QByteArray, ResourceType> loadedTypes,
             std::vector<Problem> problems)
        : GivenRows(fileRows(model, rows))
        , loadedTypes_(std::move(loadedTypes))
        , problems_(std::move(problems))
    {
        encoding_ = model.hasTransferSizes() ? compression.encoding : ContentEncoding::None;
        millisecondTexts_ = model.millisecondTexts();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const FileRow& taken = row(int(i));
            transfers_.push_back(taken.length == NotMeasured ? NotMeasured
                                                             : model.transferBytes(rows[i]));
            // A file whose name servers send as it is, or that could not be read, is sent as
            // it is.
            encoded_.push_back(
                encoding_ != ContentEncoding::None && !model.transferUnreadable(rows[i]) &&
                isCompressibleName(
                    QByteArrayView(taken.path).sliced(taken.path.lastIndexOf('/') + 1)));
        }
    }

    qint64 transferBytes(int index) const override { return transfers_[std::size_t(index)]; }
    ContentEncoding encoding(int index) const override
    {
        return encoded_[std::size_t(index)] ? encoding_ : ContentEncoding::None;
    }
    bool millisecondTexts() const override { return millisecondTexts_; }
    ResourceType type(int index) const override
    {
        const auto loaded = loadedTypes_.constFind(row(index).path);
        return loaded != loadedTypes_.constEnd() ? *loaded : GivenRows::type(index);
    }
    const std::vector<Problem>& problems() const override { return problems_; }

private:
    QHash<QByteArray, ResourceType> loadedTypes_;
    std::vector<Problem> problems_;
    std::vector<qint64> transfers_;
    std::vector<bool> encoded_;
    ContentEncoding encoding_ = ContentEncoding::None;
    bool millisecondTexts_ = false;
};

// What the intakes could not take that concerns the rows saved: a folder that could not be
// listed when its row is among them, and what has no row at all (a dropped folder that could not
// be listed, a refused name), as the report of the same paths lists it.
std::vector<Problem> intakeProblemsOf(const std::vector<Problem>& kept, const FileListModel& model,
                                      const std::vector<int>& rows)
{
    if (kept.empty())
        return {};
    std::vector<char> saved(std::size_t(model.rowCount()), 0);
    for (const int row : rows)
        saved[std::size_t(row)] = 1;
    // For each kept path: 1 while no row has it, 2 once a saved row has it, 0 when only a row
    // not saved has it.
    QHash<QByteArray, char> found;
    for (const Problem& problem : kept)
        found.insert(problem.path, 1);
    const PathList paths = model.rowPaths();
    QByteArray path;
    for (std::size_t row = 0; row < paths.size(); ++row) {
        paths.writePath(row, path);
        const auto it = found.find(path);
        if (it != found.end() && *it != 2)
            *it = saved[row] ? 2 : 0;
    }
    std::vector<Problem> problems;
    for (const Problem& problem : kept) {
        if (found.value(problem.path) != 0)
            problems.push_back(problem);
    }
    return problems;
}

// `folder` or the nearest folder above it that exists; empty when that would be the root.
QString existingFolder(QString folder)
{
    if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    while (folder.size() > 1 && !QFileInfo(folder).isDir())
        folder = QFileInfo(folder).path();
    return folder.size() > 1 ? folder : QString();
}

// Where the dialog opens: beside the rows saved, as a site's report belongs next to the site.
// Rows with no folder in common but the root, or none at all, give the folder saved to last, or
// the one the program was started in. Never simply the home folder: the program may run as
// another user than the one whose files are listed.
QString saveStartFolder(const ReportTable& rows, const QString& lastSaveFolder)
{
    const QString common = existingFolder(QFile::decodeName(commonFolder(rows)));
    if (!common.isEmpty())
        return common;
    const QString last = existingFolder(lastSaveFolder);
    return !last.isEmpty() ? last : QDir::currentPath();
}

// The chosen file's path, or an empty text when the user cancelled.
QString askTarget(Form1& window, const ReportTable& rows, QString& lastSaveFolder,
                  const QString& title, const QString& nameFilter, const QString& fileName)
{
    const QString folder = saveStartFolder(rows, lastSaveFolder);
    const QString path =
        askSaveFileName(&window, title, nameFilter, QDir(folder).filePath(fileName));
    if (!path.isEmpty())
        lastSaveFolder = QFileInfo(path).absolutePath();
    return path;
}

} // namespace

ReportSettings Form1::exportSettings() const
{
    ReportSettings settings;
    settings.compression = compression_;
    // A preset as the report takes it: its own rate and round trip, at 100 %.
    if (preset_) {
        applyProfile(settings, preset_->name);
        return settings;
    }
    const int position = regler_[0]->value();
    const TransferProfile& profile = transferProfile(position);
    settings.profile = position;
    settings.profileName = profile.Name;
    settings.rateBitsPerSecond = profile.Rate;
    settings.rateFactor = RateFactor;
    settings.availability = regler_[1]->value();
    return settings;
}

void Form1::saveRows(const QString& title, const QString& nameFilter, const QString& fileName,
                     void (*write)(const ReportDocument& document, ReportOutput& out))
{
    // In page mode, the pages as the report shows them: each with its rows among those saved,
    // each page's waterfall with its milestones, and what they could not load, which the report
    // of the same page lists beside its totals.
    const bool pageMode = pageCrawl_ && waterfalls_.size() == pageCrawl_->pages.size();
    // The rows are taken before the dialog: what is saved is what was selected when asked.
    const std::vector<int> saved = exportedRows(*liste_, *model_);
    const ListRows rows(*model_, compression_, saved,
                        pageCrawl_ ? loadedTypes(*pageCrawl_) : QHash<QByteArray, ResourceType>(),
                        pageMode ? pageCrawl_->problems
                                 : intakeProblemsOf(intakeProblems_, *model_, saved));
    const ReportSettings settings = exportSettings();
    ReportDocument document{rows, settings, ReportTotals::of(rows)};
    // Named as the report names them: below the page root, else the folder the rows share.
    document.root = rowsRoot(rows);
    if (pageMode) {
        document.pageMode = true;
        document.pageRoot = pageRoot_;
        document.root = pageRoot_;
        document.pages = documentPages(*pageCrawl_, waterfalls_, pageRoot_, rows);
    }
    const QString path = askTarget(*this, rows, lastSaveFolder_, title, nameFilter, fileName);
    if (path.isEmpty())
        return;

    // The document goes to a file beside the target that replaces it only once it is whole:
    // a failure leaves the old file as it was and no half-written one. QSaveFile takes a short
    // write (a full disk) for success, so the rest is written again until the system says why
    // it cannot, and the file is given up. Unbuffered, so that the last piece is not written
    // only by the commit, where a short write would pass unnoticed.
    QSaveFile file(path);
    QString error;
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        {
            ReportOutput out([&file, &error](QByteArrayView bytes) {
                while (!bytes.isEmpty()) {
                    const qint64 written = file.write(bytes.data(), bytes.size());
                    if (written <= 0) {
                        error = file.errorString();
                        return false;
                    }
                    bytes = bytes.sliced(written);
                }
                return true;
            });
            write(document, out);
        }
        if (!error.isEmpty())
            file.cancelWriting();
        else if (!file.commit())
            error = file.errorString();
    } else {
        error = file.errorString();
    }
    if (!error.isEmpty()) {
        showMessage(this,
                    QStringLiteral("Die Datei '%1' konnte nicht gespeichert werden.\n%2")
                        .arg(escapeName(QFile::encodeName(path), ControlEscape::All), error),
                    QMessageBox::Information);
    }
}

void Form1::buildExportActions()
{
    saveCsvAction_ = new QAction(QStringLiteral("Als CSV speichern …"), this);
    saveHtmlAction_ = new QAction(QStringLiteral("Als HTML-Bericht speichern …"), this);
    saveCsvAction_->setObjectName(QStringLiteral("SaveCsvAction"));
    saveHtmlAction_->setObjectName(QStringLiteral("SaveHtmlAction"));
    connect(saveCsvAction_, &QAction::triggered, this, &Form1::saveAsCsv);
    connect(saveHtmlAction_, &QAction::triggered, this, &Form1::saveAsHtmlReport);
}

void Form1::saveAsCsv()
{
    saveRows(QStringLiteral("Als CSV speichern"), QStringLiteral("CSV-Dateien (*.csv)"),
             QStringLiteral("ladezeiten.csv"), &writeCsvReport);
}

void Form1::saveAsHtmlReport()
{
    saveRows(QStringLiteral("Als HTML-Bericht speichern"),
             QStringLiteral("HTML-Berichte (*.html *.htm)"), QStringLiteral("ladezeiten.html"),
             &writeHtmlReport);
}
