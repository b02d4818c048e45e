/*
 * Builds one simulated waterfall per crawled page. Each request keeps its own fields and gets a
 * transfer size on the wire, then the page's list goes to simulateWaterfall with the shared
 * options.
 */
#include "core/page/page_load.h"

std::vector<Waterfall> simulatePages(const PageCrawl& crawl,
                                     const std::function<qint64(int resource)>& transferBytes,
                                     const WaterfallOptions& options)
{
    std::vector<Waterfall> waterfalls;
    waterfalls.reserve(crawl.pages.size());
    // One buffer is reused for every page; clear() empties it between pages without giving up its
    // capacity.
    std::vector<WaterfallRequest> requests;
    for (const CrawledPage& page : crawl.pages) {
        requests.clear();
        requests.reserve(page.requests.size());
        for (const PageRequest& request : page.requests) {
            WaterfallRequest simulated = request;
            if (!request.isFile()) {
                simulated.transferBytes = NotFoundResponseBytes;
            } else {
                const PageResource& resource = crawl.resources[std::size_t(request.resource)];
                const qint64 bytes = resource.isThirdParty() ? 0 : transferBytes(request.resource);
                // A negative measurement counts as zero, so -1 costs 250 bytes, the headers alone.
                simulated.transferBytes = std::max<qint64>(0, bytes) + ResponseHeaderBytes;
            }
            requests.push_back(simulated);
        }
        waterfalls.push_back(simulateWaterfall(requests, options));
    }
    return waterfalls;
}
