#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <system_error>
#include <thread>

// Sorting a million rows' keys is the longest step a header click makes the window wait for.
// With two cores, each half of the keys is made and sorted on a thread of its own, and the two
// halves are merged while they are handed on, so no second buffer of keys is needed.
//
// `make(items, first, last)` fills items[first, last); `take(item)` receives every item once, in
// the order of `less`. The items are not initialised beforehand: the thread that makes them is
// the first to touch their memory.
template <class Item, class Make, class Less, class Take>
void sortOnTwoCores(std::size_t count, Make make, Less less, Take take)
{
    // Below this a thread's start costs more than half the sort saves.
    constexpr std::size_t ItemsWorthAThread = 50'000;
    if (count == 0)
        return;
    const std::unique_ptr<Item[]> items = std::make_unique_for_overwrite<Item[]>(count);
    const auto sortPart = [&](std::size_t first, std::size_t last) {
        make(items.get(), first, last);
        std::sort(items.get() + first, items.get() + last, less);
    };
    const bool twoCores = std::thread::hardware_concurrency() > 1 && count >= ItemsWorthAThread;
    const std::size_t half = twoCores ? count / 2 : count;
    std::thread helper;
    if (half < count) {
        try {
            helper = std::thread(sortPart, half, count);
        } catch (const std::system_error&) {
            // No thread to be had (a process limit): this one sorts that half too.
            sortPart(half, count);
        }
    }
    sortPart(0, half);
    if (helper.joinable())
        helper.join();

    const Item* a = items.get();
    const Item* const aEnd = a + half;
    const Item* b = aEnd;
    const Item* const bEnd = items.get() + count;
    while (a != aEnd && b != bEnd)
        take(less(*b, *a) ? *b++ : *a++);
    for (; a != aEnd; ++a)
        take(*a);
    for (; b != bEnd; ++b)
        take(*b);
}
