#pragma once

#include <QString>

#include <optional>

// The robots.txt patterns of a budget's `path`, with the limits Lighthouse puts on them: a
// leading "/", at most one "*", and at most one "$", only at the end.

// Nothing when the pattern is well formed, else a German message naming it.
std::optional<QString> pathPatternError(const QString& pattern);

// Whether a page's path ("/" and the path below the root) is matched: without "*" and "$" by
// its beginning, with "$" alone exactly, with "*" by the part before it as beginning and the
// part after it somewhere later (at the end, with "$").
bool pathMatches(const QString& path, const QString& pattern);
