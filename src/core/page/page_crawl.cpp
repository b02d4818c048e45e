#include "core/page/page_crawl.h"

#include "core/page/css_references.h"
#include "core/page/css_stylesheet.h"
#include "core/page/html_document.h"
#include "core/page/html_references.h"
#include "core/page/media_query.h"
#include "core/page/module_imports.h"
#include "core/page/page_style.h"
#include "core/page/page_url.h"
#include "core/walk/file_system.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace {

// Frames inside frames are followed this deep; a page framing itself ends at the first repeat.
constexpr int MaxFrameDepth = 8;

// Without layout, how far down a page its lazy images still load at once: a browser fetches a
// lazy image near the viewport after the first layout, the rest only when scrolled to. The
// first images of a page are taken as near the viewport.
constexpr int LazyImagesNearViewport = 4;

// How Blink ranks a request by what finds it: the page, applying stylesheets Highest, fonts
// and classic scripts in the head High, scripts further down Medium, deferred ones Low, the
// first images Medium and the rest Low, a stylesheet whose media does not apply VeryLow.
constexpr int MediumPriorityImages = 5;

RequestPriority priorityFor(ResourceType type, bool applies, bool deferred)
{
    switch (type) {
    case ResourceType::Document:
        return RequestPriority::Highest;
    case ResourceType::Font:
        return RequestPriority::High;
    case ResourceType::Stylesheet:
        return applies ? RequestPriority::Highest : RequestPriority::VeryLow;
    case ResourceType::Script:
        return deferred ? RequestPriority::Low
                        : (applies ? RequestPriority::High : RequestPriority::Medium);
    default:
        return RequestPriority::Low;
    }
}

// A stylesheet as read once, shared by every page that uses it.
struct ReadSheet
{
    CssStylesheet sheet;
    QByteArray path;
};

// A request found while reading a document, before it is known whether the file exists.
struct Found
{
    QByteArray text; // the reference as written
    std::optional<ResourceType> type;
    int parent = -1;
    double discoveredAt = 1.0;
    bool afterRender = false;
    bool renderBlocking = false;
    RequestPriority priority = RequestPriority::Low;
    bool blocksParser = false;
    bool afterLoad = false;
};

class Crawler
{
public:
    explicit Crawler(const PageOptions& options)
        : options_(options)
        , mediaCheck_([this](QByteArrayView media) { return mediaMatches(media, options_.screen); })
    {}

    PageCrawl run(const QList<QByteArray>& pages)
    {
        for (const QByteArray& page : pages)
            crawlPage(page);
        if (!missingAbsolute_.isEmpty())
            suggestRoot();
        return std::move(result_);
    }

private:
    struct SheetUse
    {
        std::shared_ptr<const ReadSheet> read;
        int request = -1; // the request of the file it is in
        UrlBase base;
    };

    struct PageState
    {
        QByteArray page;
        QHash<QByteArray, int> requestOf; // a file's or URL's request in this page
        QSet<QByteArray> readAsCss;
        QSet<QByteArray> reported;
        QSet<QByteArray> framesOpen;
    };

    CrawledPage& current() { return result_.pages.back(); }

    void crawlPage(const QByteArray& page)
    {
        result_.pages.push_back({page, {}, {}});
        if (!readFileFacts(page) || isFolder(page)) {
            result_.problems.push_back({ProblemKind::Missing, ProblemStep::Crawling, page});
            return;
        }
        PageState state{page, {}, {}, {}, {}};
        const int request = addRequest(
            state, page, page, ResourceType::Document, ResourceType::Document,
            Found{page, ResourceType::Document, -1, 1.0, false, false, RequestPriority::Highest});
        crawlDocument(state, page, request, 0);
    }

    // Reads a page or a frame's page and follows what it loads; its requests hang below
    // `request`.
    void crawlDocument(PageState& state, const QByteArray& path, int request, int depth)
    {
        state.framesOpen.insert(path);
        const std::optional<QByteArray> content = readInput(path, InputKind::Html);
        if (!content)
            return;
        const HtmlDocument document = HtmlDocument::parse(*content);
        const HtmlReferences references = htmlReferences(document, options_.screen);
        UrlBase base{folderOf(path), {}};
        if (references.baseHref)
            base = baseForHref(*references.baseHref, base.folder, options_.root);
        const double size = std::max<double>(1.0, double(content->size()));

        std::vector<SheetUse> sheets;
        int imagesSeen = 0;
        // The browser itself asks for one icon, the last one named, once the page has loaded;
        // a frame's icon it never shows.
        const HtmlReference* icon = nullptr;
        for (const HtmlReference& reference : references.references) {
            if (reference.icon) {
                icon = &reference;
                continue;
            }
            const double at = reference.offset < 0 ? 1.0 : std::min(1.0, reference.offset / size);
            switch (reference.role) {
            case ReferenceRole::InlineCss:
                if (!reference.inAttribute)
                    styleElement(state, path, base, request, at, reference, sheets);
                break;
            case ReferenceRole::Stylesheet:
                linkedSheet(state, path, base, request, at, reference, sheets);
                break;
            case ReferenceRole::Document:
                frame(state, path, base, request, at, reference, depth);
                break;
            case ReferenceRole::Resource:
                resource(state, path, base, request, at, reference, imagesSeen);
                break;
            }
        }
        for (const InlineScript& module : references.inlineModules) {
            const double at = module.offset < 0 ? 1.0 : std::min(1.0, double(module.offset) / size);
            moduleImports(state, path, base, request, at, module.text);
        }
        if (references.lastInlineHeadScript >= 0)
            holdParserForSheets(request, double(references.lastInlineHeadScript) / size);
        if (depth == 0 && references.firstContent >= 0)
            current().requests[std::size_t(request)].paintableAt =
                std::min(1.0, double(references.firstContent) / size);
        styles(state, path, base, request, document, sheets);
        if (icon && depth == 0) {
            Found found{icon->text, ResourceType::Image,     request, 1.0, false,
                        false,      RequestPriority::Highest};
            found.afterLoad = true;
            follow(state, path, base, found);
        }
        state.framesOpen.remove(path);
    }

    // The stylesheets a head script waits for hold the parser before the <body> as a script
    // from a file does; without them Blink would end its tight mode too early.
    void holdParserForSheets(int document, double scriptAt)
    {
        std::vector<PageRequest>& requests = current().requests;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            PageRequest& sheet = requests[i];
            if (!sheet.renderBlocking || sheet.blocksParser)
                continue;
            const bool direct = sheet.parent == document && sheet.discoveredAt < scriptAt;
            const bool imported = sheet.parent >= 0 && sheet.parent != document &&
                                  requests[std::size_t(sheet.parent)].blocksParser;
            if (direct || imported)
                sheet.blocksParser = true;
        }
    }

    void styleElement(PageState& state, const QByteArray& file, const UrlBase& base, int request,
                      double at, const HtmlReference& reference, std::vector<SheetUse>& sheets)
    {
        if (!reference.media.isEmpty() && !mediaMatches(reference.media, options_.screen))
            return;
        auto read = std::make_shared<ReadSheet>();
        read->sheet = parseStylesheet(reference.text, mediaCheck_);
        read->path = file;
        imports(state, file, base, request, at, read->sheet, reference.inHead, sheets);
        sheets.push_back({std::move(read), request, base});
    }

    void linkedSheet(PageState& state, const QByteArray& file, const UrlBase& base, int request,
                     double at, const HtmlReference& reference, std::vector<SheetUse>& sheets)
    {
        const bool applies =
            reference.media.isEmpty() || mediaMatches(reference.media, options_.screen);
        const bool blocking = applies && reference.inHead;
        const int sheetRequest =
            follow(state, file, base,
                   Found{reference.text, ResourceType::Stylesheet, request, at, false, blocking,
                         priorityFor(ResourceType::Stylesheet, applies, false)});
        if (sheetRequest >= 0 && applies)
            loadSheet(state, sheetRequest, blocking, sheets);
    }

    // A stylesheet's own imports come before its rules in the cascade.
    void loadSheet(PageState& state, int request, bool blocking, std::vector<SheetUse>& sheets)
    {
        const PageResource& resource = resourceOf(request);
        if (resource.isThirdParty() || state.readAsCss.contains(resource.path))
            return;
        state.readAsCss.insert(resource.path);
        const QByteArray path = resource.path;
        std::shared_ptr<const ReadSheet>& cached = sheetCache_[path];
        if (!cached) {
            auto read = std::make_shared<ReadSheet>();
            read->path = path;
            if (const std::optional<QByteArray> content = readInput(path, InputKind::Css))
                read->sheet = parseStylesheet(*content, mediaCheck_);
            cached = std::move(read);
        }
        const UrlBase base{folderOf(path), {}};
        imports(state, path, base, request, 1.0, cached->sheet, blocking, sheets);
        sheets.push_back({cached, request, base});
    }

    void imports(PageState& state, const QByteArray& file, const UrlBase& base, int request,
                 double at, const CssStylesheet& sheet, bool blocking,
                 std::vector<SheetUse>& sheets)
    {
        for (const CssImport& import : sheet.imports) {
            const bool importBlocks = blocking && import.mediaMatches;
            const int imported =
                follow(state, file, base,
                       Found{import.url, ResourceType::Stylesheet, request, at, false, importBlocks,
                             priorityFor(ResourceType::Stylesheet, import.mediaMatches, false)});
            if (imported >= 0 && import.mediaMatches)
                loadSheet(state, imported, importBlocks, sheets);
        }
    }

    void frame(PageState& state, const QByteArray& file, const UrlBase& base, int request,
               double at, const HtmlReference& reference, int depth)
    {
        if (reference.lazy)
            return; // a lazy frame waits for layout, and for the user to scroll to it
        const int frameRequest = follow(state, file, base,
                                        Found{reference.text, ResourceType::Document, request, at,
                                              false, false, RequestPriority::Highest});
        if (frameRequest < 0 || depth >= MaxFrameDepth)
            return;
        const PageResource& resource = resourceOf(frameRequest);
        if (resource.isThirdParty() || state.framesOpen.contains(resource.path))
            return;
        crawlDocument(state, QByteArray(resource.path), frameRequest, depth + 1);
    }

    void resource(PageState& state, const QByteArray& file, const UrlBase& base, int request,
                  double at, const HtmlReference& reference, int& imagesSeen)
    {
        const ResourceType type = reference.type.value_or(ResourceType::Other);
        Found found{reference.text,
                    reference.type,
                    request,
                    at,
                    false,
                    false,
                    priorityFor(type, false, false)};
        if (type == ResourceType::Image && reference.preload == PreloadHint::None) {
            if (imagesSeen < MediumPriorityImages)
                found.priority = RequestPriority::Medium;
            const bool nearViewport = imagesSeen++ < LazyImagesNearViewport;
            if (reference.lazy) {
                if (!nearViewport)
                    return;
                found.afterRender = true;
            }
        }
        if (type == ResourceType::Script) {
            const bool blocking = reference.inHead && !reference.async && !reference.defer &&
                                  !reference.isModule && reference.preload == PreloadHint::None;
            found.renderBlocking = blocking;
            found.blocksParser = blocking;
            found.priority = priorityFor(type, reference.inHead,
                                         reference.async || reference.defer || reference.isModule);
        }
        const int fetched = follow(state, file, base, found);
        if (fetched >= 0 && reference.isModule && reference.preload == PreloadHint::None)
            loadModule(state, fetched);
    }

    void loadModule(PageState& state, int request)
    {
        const PageResource& resource = resourceOf(request);
        if (resource.isThirdParty() || state.readAsCss.contains("module:" + resource.path))
            return;
        const QByteArray path = resource.path;
        state.readAsCss.insert("module:" + path);
        if (const std::optional<QByteArray> content = readInput(path, InputKind::Script))
            moduleImports(state, path, UrlBase{folderOf(path), {}}, request, 1.0, *content);
    }

    void moduleImports(PageState& state, const QByteArray& file, const UrlBase& base, int request,
                       double at, QByteArrayView text)
    {
        for (const ModuleImport& import : ::moduleImports(text)) {
            if (import.bare)
                continue; // only an import map could say which file a bare name means
            const int imported = follow(state, file, base,
                                        Found{import.specifier, ResourceType::Script, request, at,
                                              false, false, RequestPriority::High});
            if (imported >= 0)
                loadModule(state, imported);
        }
    }

    // What the page's styles fetch once it is rendered: images of rules that apply, fonts
    // some text uses.
    void styles(PageState& state, const QByteArray& file, const UrlBase& base, int request,
                const HtmlDocument& document, const std::vector<SheetUse>& sheets)
    {
        const std::vector<HtmlElement>& elements = document.elements();
        std::vector<StyleElement> styleElements;
        styleElements.reserve(elements.size());
        for (const HtmlElement& element : elements) {
            StyleElement style;
            const HtmlElement parent = element.parent();
            style.parent = parent ? parent.index() : -1;
            style.tag = element.tagName().toByteArray();
            style.html = element.nameSpace() == HtmlNamespace::Html;
            style.ownText = QString::fromUtf8(element.ownText()).simplified();
            style.styleAttribute =
                element.attribute("style").value_or(QByteArrayView()).toByteArray();
            style.hidden = element.hasAttribute("hidden");
            styleElements.push_back(std::move(style));
        }
        SelectorBudget budget{options_.styleTestLimit, options_.styleMatchLimit};
        const SelectorMatching match =
            [&document, &budget](QByteArrayView text) -> std::optional<std::vector<SelectorMatch>> {
            const SelectorList list = SelectorList::parse(text);
            if (!list.isValid())
                return std::nullopt;
            const Specificity weight = list.specificity(0);
            SelectorMatch found;
            found.specificity = (weight.ids << 20) | (weight.classes << 10) | weight.types;
            for (const HtmlElement& element : document.select(list, &budget))
                found.elements.push_back(element.index());
            return std::vector<SelectorMatch>{std::move(found)};
        };
        std::vector<StyleSheetInput> inputs;
        inputs.reserve(sheets.size());
        for (std::size_t i = 0; i < sheets.size(); ++i)
            inputs.push_back({&sheets[i].read->sheet, int(i)});
        const std::vector<StyleFetch> fetches =
            styleFetches(styleElements, inputs, match, options_.screen);
        if (budget.spent())
            result_.problems.push_back({ProblemKind::ParseLimit, ProblemStep::ReadingPage, file});
        for (const StyleFetch& fetch : fetches) {
            const bool inSheet = fetch.source >= 0;
            const SheetUse* sheet = inSheet ? &sheets[std::size_t(fetch.source)] : nullptr;
            const ResourceType type = fetch.font ? ResourceType::Font : ResourceType::Image;
            const QByteArray& from = sheet ? sheet->read->path : file;
            const UrlBase& fromBase = sheet ? sheet->base : base;
            Found found{fetch.url, type,  sheet ? sheet->request : request, 1.0,
                        true,      false, priorityFor(type, false, false)};
            // A font missing on the server is a 404, and only once it has come does the
            // browser ask for the face's next source.
            for (std::size_t next = 0;; ++next) {
                if (follow(state, from, fromBase, found) >= 0 || next >= fetch.fallbacks.size())
                    break;
                const int notFound = notFoundRequest(state, found.text, fromBase);
                if (notFound < 0)
                    break;
                found.text = fetch.fallbacks[next];
                found.parent = notFound;
                found.discoveredAt = 1.0;
            }
        }
    }

    // The 404 a reference to a missing file of this site got, or -1.
    int notFoundRequest(const PageState& state, const QByteArray& reference,
                        const UrlBase& base) const
    {
        const ResolvedUrl resolved = resolveUrl(reference, base, options_.root);
        if (resolved.kind != ResolvedUrl::Kind::Local)
            return -1;
        const auto known = state.requestOf.constFind(resolved.path);
        if (known == state.requestOf.cend() ||
            result_.pages.back().requests[std::size_t(*known)].isFile())
            return -1;
        return *known;
    }

    // The request for a reference: a new one, the one already made for the same file, or -1
    // where the reference leads to nothing that counts.
    int follow(PageState& state, const QByteArray& file, const UrlBase& base, const Found& found)
    {
        const ResolvedUrl resolved = resolveUrl(found.text, base, options_.root);
        switch (resolved.kind) {
        case ResolvedUrl::Kind::Ignored:
            return -1;
        case ResolvedUrl::Kind::ThirdParty: {
            if (const auto known = state.requestOf.constFind(resolved.url);
                known != state.requestOf.cend())
                return *known;
            const ResourceType request = found.type.value_or(resourceTypeForName(resolved.url));
            return addRequest(state, resolved.url, resolved.url, ResourceType::ThirdParty, request,
                              found);
        }
        case ResolvedUrl::Kind::LeavesRoot:
            report(state, {ProblemKind::OutsideRoot, ProblemStep::Crawling, resolved.path,
                           state.page, found.text.trimmed(), referrer(state, file), options_.root});
            return -1;
        case ResolvedUrl::Kind::Local:
            break;
        }

        const QByteArray& path = resolved.path;
        if (found.text.trimmed().startsWith('/') && !found.text.trimmed().startsWith("//"))
            absolute_.insert(found.text.trimmed());
        if (const auto known = state.requestOf.constFind(path); known != state.requestOf.cend()) {
            // A file first met as a preload becomes render-blocking where a link needs it.
            PageRequest& earlier = current().requests[std::size_t(*known)];
            earlier.renderBlocking = earlier.renderBlocking || found.renderBlocking;
            earlier.blocksParser = earlier.blocksParser || found.blocksParser;
            return earlier.isFile() ? *known : -1;
        }
        if (!readFileFacts(path) || isFolder(path)) {
            if (absolute_.contains(found.text.trimmed()) && missingAbsolute_.isEmpty())
                missingAbsolute_ = found.text.trimmed();
            report(state, {ProblemKind::Missing, ProblemStep::Crawling, path, state.page,
                           found.text.trimmed(), referrer(state, file)});
            // The browser still asks for it: the server's 404 takes a connection and a round
            // trip, and a stylesheet or script in the head holds the first render until it came.
            PageRequest& notFound = current().requests.emplace_back(requestFor(found));
            notFound.origin = 0;
            state.requestOf.insert(path, int(current().requests.size()) - 1);
            return -1;
        }
        const ResourceType type = found.type.value_or(resourceTypeForName(path));
        return addRequest(state, path, path, type, type, found);
    }

    int addRequest(PageState& state, const QByteArray& key, const QByteArray& path,
                   ResourceType type, ResourceType requestType, const Found& found)
    {
        int& place = index_[path];
        if (place == 0) {
            result_.resources.push_back({path, type, requestType});
            place = int(result_.resources.size());
        }
        CrawledPage& page = current();
        page.resources.push_back(place - 1);
        PageRequest request = requestFor(found);
        request.resource = place - 1;
        request.origin = type == ResourceType::ThirdParty ? originOf(path) : 0;
        page.requests.push_back(request);
        const int index = int(page.requests.size()) - 1;
        state.requestOf.insert(key, index);
        return index;
    }

    static PageRequest requestFor(const Found& found)
    {
        PageRequest request;
        request.parent = found.parent;
        request.discoveredAt = found.discoveredAt;
        request.afterRender = found.afterRender;
        request.renderBlocking = found.renderBlocking;
        request.blocksParser = found.blocksParser;
        request.priority = found.priority;
        request.afterLoad = found.afterLoad;
        return request;
    }

    int originOf(const QByteArray& url)
    {
        const qsizetype start = url.indexOf("//");
        const qsizetype hostStart = start < 0 ? 0 : start + 2;
        qsizetype end = url.indexOf('/', hostStart);
        if (end < 0)
            end = url.size();
        const QByteArray host = url.mid(hostStart, end - hostStart).toLower();
        int& id = origins_[host];
        if (id == 0)
            id = int(origins_.size());
        return id;
    }

    const PageResource& resourceOf(int request)
    {
        return result_.resources[std::size_t(current().requests[std::size_t(request)].resource)];
    }

    // The file a reference is in, where that is not the page itself.
    static QByteArray referrer(const PageState& state, const QByteArray& file)
    {
        return file == state.page ? QByteArray() : file;
    }

    // Each file once per page, however many references lead to it.
    void report(PageState& state, Problem problem)
    {
        if (state.reported.contains(problem.path))
            return;
        state.reported.insert(problem.path);
        result_.problems.push_back(std::move(problem));
    }

    enum class InputKind { Html, Css, Script };

    // The file's text, or nothing after a problem naming it. Opened without blocking and read
    // only as a regular file: a FIFO as a stylesheet or a frame would otherwise hold the report
    // for ever.
    std::optional<QByteArray> readInput(const QByteArray& path, InputKind kind)
    {
        const RegularFileRead read = readRegularFile(path, options_.inputLimit);
        const bool first = !reportedReads_.contains(path);
        reportedReads_.insert(path);
        if (read.problem != ReadProblem::None) {
            if (first)
                result_.problems.push_back(
                    {notReadKind(read.problem), ProblemStep::ReadingPage, path});
            return std::nullopt;
        }
        if (!read.cut)
            return read.bytes;
        if (first) {
            Problem cut{ProblemKind::TooLarge, ProblemStep::ReadingPage, path};
            cut.limit = options_.inputLimit;
            result_.problems.push_back(std::move(cut));
        }
        // A reference that runs into the cut would name a file nobody wrote.
        const QByteArrayView text(read.bytes);
        switch (kind) {
        case InputKind::Html:
            return markupBeforeCut(text).toByteArray();
        case InputKind::Css:
            return cssBeforeCut(text).toByteArray();
        case InputKind::Script:
            return text.first(text.lastIndexOf('\n') + 1).toByteArray();
        }
        return std::nullopt;
    }

    static ProblemKind notReadKind(ReadProblem problem)
    {
        switch (problem) {
        case ReadProblem::NotRegular:
            return ProblemKind::NotRegularFile;
        case ReadProblem::Changed:
            return ProblemKind::ChangedWhileRead;
        case ReadProblem::NoDescriptors:
            return ProblemKind::NoDescriptors;
        case ReadProblem::Missing:
            return ProblemKind::Missing;
        default:
            return ProblemKind::Unreadable;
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

    // A page below the site's root refers to "/css/x.css" meaning the site's root, not the
    // page's folder. The nearest folder above the root under which every absolute reference
    // resolves is named; when exactly one folder does, it is what the root should have been.
    void suggestRoot()
    {
        QList<QByteArray> fitting;
        for (QByteArray folder = folderOf(options_.root);; folder = folderOf(folder)) {
            if (allResolveUnder(folder))
                fitting.append(folder);
            if (folder == "/" || fitting.size() > 1)
                break;
        }
        if (fitting.isEmpty())
            return;
        if (fitting.size() == 1)
            result_.suggestedRoot = fitting.front();
        Problem elsewhere{ProblemKind::RootElsewhere, ProblemStep::Crawling, missingAbsolute_};
        elsewhere.other = options_.root;
        elsewhere.suggestion = fitting.front();
        result_.problems.push_back(std::move(elsewhere));
    }

    bool allResolveUnder(const QByteArray& folder) const
    {
        for (const QByteArray& reference : absolute_) {
            const ResolvedUrl resolved = resolveUrl(reference, UrlBase{folder, {}}, folder);
            if (resolved.kind != ResolvedUrl::Kind::Local || !readFileFacts(resolved.path) ||
                isFolder(resolved.path))
                return false;
        }
        return true;
    }

    const PageOptions& options_;
    const MediaCheck mediaCheck_;
    PageCrawl result_;
    QHash<QByteArray, int> index_; // one more than the place in result_.resources
    QHash<QByteArray, int> origins_;
    QHash<QByteArray, std::shared_ptr<const ReadSheet>> sheetCache_;
    QSet<QByteArray> reportedReads_;
    QByteArray missingAbsolute_; // the first reference from the root that leads nowhere
    QSet<QByteArray> absolute_;  // every reference from the root, as written
};

} // namespace

PageCrawl crawlPages(const QList<QByteArray>& pages, const PageOptions& options)
{
    return Crawler(options).run(pages);
}

QHash<QByteArray, ResourceType> loadedTypes(const PageCrawl& crawl)
{
    QHash<QByteArray, ResourceType> types;
    for (const PageResource& resource : crawl.resources) {
        if (!resource.isThirdParty())
            types.insert(resource.path, resource.type);
    }
    return types;
}
