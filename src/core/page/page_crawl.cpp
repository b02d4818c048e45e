#include "core/page/page_crawl.h"

#include "core/format/name_escape.h"
#include "core/page/css_references.h"
#include "core/page/html_references.h"
#include "core/page/page_url.h"
#include "core/walk/file_system.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace {

QString shown(const QByteArray& name)
{
    return escapeName(name, ControlEscape::All);
}

QString limitText(qint64 limit)
{
    return limit % (1024 * 1024) == 0 ? QStringLiteral("%1 MiB").arg(limit / (1024 * 1024))
                                      : QStringLiteral("%1 Bytes").arg(limit);
}

// A reference still to be followed, and the reading of a file that holds references.
struct Pending
{
    ReferenceRole role;
    QByteArray text;
    std::optional<ResourceType> type;
    bool inAttribute = false;
};

struct ReadFile
{
    UrlBase base;
    std::vector<Pending> references;
};

class Crawler
{
public:
    explicit Crawler(const PageOptions& options)
        : options_(options)
    {}

    PageCrawl run(const QList<QByteArray>& pages)
    {
        for (const QByteArray& page : pages)
            crawlPage(page);
        return std::move(result_);
    }

private:
    struct Frame
    {
        QByteArray file; // the document or stylesheet the references are in
        std::shared_ptr<const ReadFile> read;
        std::size_t next = 0;
    };

    struct PageState
    {
        QByteArray page;
        QSet<QByteArray> seen;
        QSet<QByteArray> readAsCss;
        QSet<QByteArray> reported;
        std::vector<Frame> stack;
    };

    void crawlPage(const QByteArray& page)
    {
        result_.pages.push_back({page, {}});
        const std::optional<FileFacts> facts = readFileFacts(page);
        if (!facts || isFolder(page)) {
            result_.problems.append(
                QStringLiteral("Die Seite '%1' gibt es nicht.").arg(shown(page)));
            return;
        }
        PageState state{page, {}, {}, {}, {}};
        take(page, ResourceType::Document, ResourceType::Document);
        state.seen.insert(page);
        open(state, page, ReferenceRole::Document);

        while (!state.stack.empty()) {
            Frame& frame = state.stack.back();
            if (frame.next >= frame.read->references.size()) {
                state.stack.pop_back();
                continue;
            }
            const Pending pending = frame.read->references[frame.next++];
            const QByteArray file = frame.file;
            const UrlBase base = frame.read->base;
            follow(state, file, base, pending);
        }
    }

    void follow(PageState& state, const QByteArray& file, const UrlBase& base,
                const Pending& pending)
    {
        if (pending.role == ReferenceRole::InlineCss) {
            auto read = std::make_shared<ReadFile>();
            read->base = base;
            read->references = fromCss(pending.text, pending.inAttribute);
            state.stack.push_back({file, std::move(read), 0});
            return;
        }
        const ResolvedUrl resolved = resolveUrl(pending.text, base, options_.root);
        switch (resolved.kind) {
        case ResolvedUrl::Kind::Ignored:
            return;
        case ResolvedUrl::Kind::ThirdParty: {
            if (state.seen.contains(resolved.url))
                return;
            state.seen.insert(resolved.url);
            const ResourceType request = pending.type.value_or(resourceTypeForName(resolved.url));
            take(resolved.url, ResourceType::ThirdParty, request);
            return;
        }
        case ResolvedUrl::Kind::LeavesRoot:
            report(state, resolved.path,
                   QStringLiteral("Die Seite '%1' verweist mit '%2'%3 aus dem Stammordner '%4' "
                                  "hinaus; die Datei wird nicht gezählt.")
                       .arg(shown(state.page), shown(pending.text.trimmed()), where(state, file),
                            shown(options_.root)));
            return;
        case ResolvedUrl::Kind::Local:
            break;
        }

        const QByteArray& path = resolved.path;
        const bool wantsReading =
            pending.role != ReferenceRole::Resource && !state.readAsCss.contains(path);
        if (state.seen.contains(path)) {
            // A file first met as a mere preload is read as a stylesheet where a link uses it.
            if (pending.role == ReferenceRole::Stylesheet && wantsReading)
                open(state, path, pending.role);
            return;
        }
        if (!readFileFacts(path) || isFolder(path)) {
            report(state, path,
                   QStringLiteral("Die Seite '%1' lädt '%2'%3, aber die Datei '%4' gibt es nicht.")
                       .arg(shown(state.page), shown(pending.text.trimmed()), where(state, file),
                            shown(path)));
            return;
        }
        state.seen.insert(path);
        const ResourceType type = pending.type.value_or(resourceTypeForName(path));
        take(path, type, type);
        if (pending.role != ReferenceRole::Resource)
            open(state, path, pending.role);
    }

    // " (in 'style.css')" where a reference is not in the page itself.
    QString where(const PageState& state, const QByteArray& file) const
    {
        return file == state.page ? QString() : QStringLiteral(" (in '%1')").arg(shown(file));
    }

    void report(PageState& state, const QByteArray& key, const QString& message)
    {
        if (state.reported.contains(key))
            return;
        state.reported.insert(key);
        result_.problems.append(message);
    }

    void take(const QByteArray& path, ResourceType type, ResourceType request)
    {
        int& place = index_[path];
        if (place == 0) {
            result_.resources.push_back({path, type, request});
            place = int(result_.resources.size());
        }
        result_.pages.back().resources.push_back(place - 1);
    }

    void open(PageState& state, const QByteArray& path, ReferenceRole role)
    {
        if (role == ReferenceRole::Stylesheet)
            state.readAsCss.insert(path);
        const QByteArray key = (role == ReferenceRole::Stylesheet ? "css:" : "html:") + path;
        std::shared_ptr<const ReadFile>& cached = cache_[key];
        if (!cached)
            cached = readReferences(path, role);
        state.stack.push_back({path, cached, 0});
    }

    std::shared_ptr<const ReadFile> readReferences(const QByteArray& path, ReferenceRole role)
    {
        auto read = std::make_shared<ReadFile>();
        read->base = UrlBase{folderOf(path), {}};
        // Opened without blocking and read only as a regular file: a FIFO as a stylesheet or a
        // frame would otherwise hold the report for ever.
        const RegularFileRead content = readRegularFile(path, options_.inputLimit);
        if (content.problem != ReadProblem::None) {
            result_.problems.append(notReadText(path, content.problem));
            return read;
        }
        QByteArrayView text(content.bytes);
        if (content.cut) {
            result_.problems.append(
                QStringLiteral("Die Datei '%1' ist größer als %2; nur ihr Anfang wurde nach "
                               "Verweisen durchsucht.")
                    .arg(shown(path), limitText(options_.inputLimit)));
            // A reference that runs into the cut would name a file nobody wrote.
            text = role == ReferenceRole::Stylesheet ? cssBeforeCut(text) : markupBeforeCut(text);
        }
        if (role == ReferenceRole::Stylesheet) {
            read->references = fromCss(text, false);
            return read;
        }
        HtmlReferences html = htmlReferences(HtmlDocument::parse(text), options_.screen);
        if (html.baseHref)
            read->base = baseForHref(*html.baseHref, read->base.folder, options_.root);
        read->references.reserve(html.references.size());
        for (HtmlReference& reference : html.references) {
            read->references.push_back(
                {reference.role, std::move(reference.text), reference.type, reference.inAttribute});
        }
        return read;
    }

    static QString notReadText(const QByteArray& path, ReadProblem problem)
    {
        switch (problem) {
        case ReadProblem::NotRegular:
            return QStringLiteral("Die Datei '%1' ist keine gewöhnliche Datei und wurde nicht "
                                  "gelesen.")
                .arg(shown(path));
        case ReadProblem::Changed:
            return QStringLiteral("Die Datei '%1' hat sich beim Lesen verändert; ihre Verweise "
                                  "wurden nicht gezählt.")
                .arg(shown(path));
        case ReadProblem::NoDescriptors:
            return QStringLiteral("Die Datei '%1' konnte nicht geöffnet werden: Es sind keine "
                                  "Dateideskriptoren mehr frei (ulimit -n).")
                .arg(shown(path));
        default:
            return QStringLiteral("Die Datei '%1' konnte nicht gelesen werden.").arg(shown(path));
        }
    }

    // The page up to its last complete tag, and without a style element the cut left open,
    // whose CSS may end inside a url().
    static QByteArrayView markupBeforeCut(QByteArrayView html)
    {
        html = html.first(html.lastIndexOf('>') + 1);
        const QByteArray lower = html.toByteArray().toLower();
        const qsizetype style = lower.lastIndexOf("<style");
        return style >= 0 && style > lower.lastIndexOf("</style") ? html.first(style) : html;
    }

    static std::vector<Pending> fromCss(QByteArrayView css, bool inAttribute)
    {
        std::vector<Pending> references;
        for (CssReference& reference : cssReferences(css, inAttribute)) {
            if (reference.isImport) {
                references.push_back({ReferenceRole::Stylesheet, std::move(reference.url),
                                      ResourceType::Stylesheet, false});
            } else {
                references.push_back(
                    {ReferenceRole::Resource, std::move(reference.url), std::nullopt, false});
            }
        }
        return references;
    }

    const PageOptions& options_;
    PageCrawl result_;
    QHash<QByteArray, int> index_; // one more than the place in result_.resources
    QHash<QByteArray, std::shared_ptr<const ReadFile>> cache_;
};

} // namespace

PageCrawl crawlPages(const QList<QByteArray>& pages, const PageOptions& options)
{
    return Crawler(options).run(pages);
}
