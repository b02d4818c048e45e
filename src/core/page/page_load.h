#pragma once

#include "core/page/page_crawl.h"
#include "core/page/waterfall.h"

#include <QtGlobal>

#include <functional>
#include <vector>

// What a static server sends before a file's bytes: the status line and headers of a plain
// response (date, type, length, modification time, ETag), as Chromium counts them in the
// bytes a response takes on the wire.
inline constexpr qint64 ResponseHeaderBytes = 250;
// A static server's 404 for a missing file: its headers and a short error page (nginx sends
// 153 bytes of HTML, Apache 196).
inline constexpr qint64 NotFoundResponseBytes = ResponseHeaderBytes + 200;

// The waterfall of each crawled page, in the crawl's page order. `transferBytes` gives a
// resource's bytes on the wire without headers, or a negative number where it could not be
// measured (such a request still costs its round trip); files of other hosts count with no
// bytes, since nothing here knows them.
std::vector<Waterfall> simulatePages(const PageCrawl& crawl,
                                     const std::function<qint64(int resource)>& transferBytes,
                                     const WaterfallOptions& options);
