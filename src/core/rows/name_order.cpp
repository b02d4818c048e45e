#include "core/rows/name_order.h"

#include "core/rows/ascii_case.h"

#include <algorithm>
#include <cstring>

namespace {

unsigned foldedByte(unsigned byte)
{
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
}

// Compares two names of one folder the way the window's list compares the whole paths they end
// (ASCII letters without regard to case, or exactly). A name `below` stands for everything
// below it: the name followed by a separator.
int compareNames(QByteArrayView a, bool aBelow, QByteArrayView b, bool bBelow, bool foldCase)
{
    const qsizetype aLength = a.size() + (aBelow ? 1 : 0);
    const qsizetype bLength = b.size() + (bBelow ? 1 : 0);
    qsizetype i = 0;
    if (!foldCase) {
        const qsizetype common = std::min(a.size(), b.size());
        if (const int c = std::memcmp(a.data(), b.data(), std::size_t(common)))
            return c < 0 ? -1 : 1;
        i = common;
    }
    for (;; ++i) {
        if (i == aLength || i == bLength)
            return int(aLength > i) - int(bLength > i); // the shorter comes first
        unsigned ca = i < a.size() ? static_cast<unsigned char>(a[i]) : unsigned('/');
        unsigned cb = i < b.size() ? static_cast<unsigned char>(b[i]) : unsigned('/');
        if (foldCase) {
            ca = foldedByte(ca);
            cb = foldedByte(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

struct Item
{
    NameOrderItem place;
    bool upperCase; // without upper case letters, the exact order is the folded one
};

} // namespace

std::optional<std::vector<NameOrderItem>> nameOrder(const MeasuredTree::Folder& folder)
{
    std::vector<Item> items;
    items.reserve(folder.entries.size() + 8);
    for (quint32 i = 0; i < quint32(folder.entries.size()); ++i) {
        const bool upperCase = hasUpperCaseAscii(folder.name(folder.entries[i]));
        items.push_back({{i, false}, upperCase});
        if (folder.entries[i].expanded)
            items.push_back({{i, true}, upperCase});
    }
    const auto name = [&folder](const Item& item) {
        return folder.name(folder.entries[item.place.entry]);
    };
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const bool foldCase = a.upperCase || b.upperCase;
        int c = compareNames(name(a), a.place.below, name(b), b.place.below, foldCase);
        if (c == 0 && foldCase)
            c = compareNames(name(a), a.place.below, name(b), b.place.below, false);
        return c < 0;
    });

    std::vector<NameOrderItem> order;
    order.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Subfolders that differ in case only end up side by side.
        if (i > 0 && items[i - 1].place.below && items[i].place.below &&
            compareNames(name(items[i - 1]), true, name(items[i]), true, true) == 0)
            return std::nullopt;
        order.push_back(items[i].place);
    }
    return order;
}

int comparePaths(QByteArrayView a, QByteArrayView b)
{
    const int folded = compareNames(a, false, b, false, true);
    return folded != 0 ? folded : compareNames(a, false, b, false, false);
}
