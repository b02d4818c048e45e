#pragma once

#include "core/page/srcset_choice.h"
#include "core/page/waterfall.h"
#include "core/rows/resource_type.h"
#include "core/walk/problem.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <vector>

// The most of one page or stylesheet that is read; the rest of a larger file is left unread
// with a problem line, so that no page can take unbounded time or memory. The file still
// counts with its whole size.
inline constexpr qint64 PageInputLimit = 4 * 1024 * 1024;

// What applying one document's styles may cost the selector engine: tests of a compound
// against an element, and elements matched by rules that decide what loads. The largest pages
// of the bench's corpus, the 2.5 MB manuals of Python and HAProxy, need 2.5 million tests and
// 30,000 matches; the limits leave ten and thirty times that. A page beyond them loses the images
// and fonts of its later rules, with a problem line, instead of holding the report for minutes or
// filling the memory.
inline constexpr qint64 StyleTestLimit = 25'000'000;
inline constexpr qint64 StyleMatchLimit = 1'000'000;

struct PageOptions
{
    QByteArray root; // absolute; where "/x" references count from
    ScreenModel screen;
    qint64 inputLimit = PageInputLimit;
    qint64 styleTestLimit = StyleTestLimit;
    qint64 styleMatchLimit = StyleMatchLimit;
};

struct PageResource
{
    QByteArray path;                         // the file, absolute; for a third-party one its URL
    ResourceType type = ResourceType::Other; // ThirdParty for another host's
    // What the request would be in a browser, for the budgets: for a local file its type, for a
    // third-party one what its element makes of it (a script, an image, …).
    ResourceType requestType = ResourceType::Other;
    bool isThirdParty() const { return type == ResourceType::ThirdParty; }
};

// One request of a page load: its file, and what the waterfall needs of it (which earlier
// request reveals it and when, and how the browser treats it). Its transfer bytes are left to
// the measuring; the origin is 0 for the site itself, then one number per other host.
struct PageRequest : WaterfallRequest
{
    // Into PageCrawl::resources; -1 for a file of the site that does not exist, which the
    // browser asks for all the same and the server answers with a 404.
    int resource = -1;
    bool isFile() const { return resource >= 0; }
};

struct CrawledPage
{
    QByteArray path;
    std::vector<int> resources; // into PageCrawl::resources: the page first, each once
    // The page first, in the order the browser finds them; a parent is an index into these.
    std::vector<PageRequest> requests;
};

struct PageCrawl
{
    // Every file any of the pages loads, each once, in the order a browser meets them: a page,
    // then its references in document order, with what a stylesheet or a frame loads right
    // after it, and last what its styles fetch once it is rendered.
    std::vector<PageResource> resources;
    std::vector<CrawledPage> pages;
    std::vector<Problem> problems; // one per missing reference, file cut short or unreadable
    // A root other than the one given that makes every absolute reference resolve; empty when
    // the given one does, or when none or several do.
    QByteArray suggestedRoot;
};

// Follows what each page makes a browser load, from the files alone: nothing is fetched from
// another host. A page that does not exist is a problem and has no files.
PageCrawl crawlPages(const QList<QByteArray>& pages, const PageOptions& options);

// The type each local file of the crawl is loaded as ("site.php" as a stylesheet), by path: a
// page's rows are of the type the page asks for, not the one their name suggests.
QHash<QByteArray, ResourceType> loadedTypes(const PageCrawl& crawl);
