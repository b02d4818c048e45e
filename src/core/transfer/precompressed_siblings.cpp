/*
 * Pairs each packed file with its original in three passes: the folders holding a name with the
 * encoding's suffix are collected, every file row in those folders is indexed by name, and each
 * packed name is looked up without its suffix. The pairs come in the hash maps' order, not the
 * rows'.
 */
#include "core/transfer/precompressed_siblings.h"

#include <string_view>
#include <unordered_map>

namespace {

// The view borrows the row's bytes, so `rows` must outlive the maps keyed by these names.
std::string_view view(QByteArrayView bytes)
{
    return {bytes.data(), std::size_t(bytes.size())};
}

} // namespace

std::vector<PrecompressedSibling>
precompressedSiblings(const std::vector<SiblingRow>& rows, ContentEncoding encoding,
                      const std::function<bool(std::size_t packed)>& sendable)
{
    std::vector<PrecompressedSibling> pairs;
    const std::string_view suffix = view(precompressedSuffix(encoding));
    if (suffix.empty())
        return pairs;
    const auto packedName = [&suffix](const SiblingRow& row) {
        const std::string_view name = view(row.name);
        // The name must be longer than the suffix, so a file named just ".br" is no packed file.
        return row.file && row.measured && name.size() > suffix.size() && name.ends_with(suffix);
    };
    // Only the folders that hold such a file are looked through: a site rarely has any.
    std::unordered_map<quint64, std::unordered_map<std::string_view, std::size_t>> folders;
    for (const SiblingRow& row : rows) {
        if (packedName(row))
            folders.try_emplace(row.folder);
    }
    if (folders.empty())
        return pairs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto folder = folders.find(rows[i].folder);
        // For a name that appears twice in one folder, emplace keeps the first row's index.
        if (folder != folders.end() && rows[i].file)
            folder->second.emplace(view(rows[i].name), i);
    }
    for (const auto& [folder, names] : folders) {
        for (const auto& [name, packed] : names) {
            if (!packedName(rows[packed]))
                continue;
            // For example, "x.css.br" with suffix ".br" looks up "x.css".
            const auto original = names.find(name.substr(0, name.size() - suffix.size()));
            if (original != names.end() && sendable(packed))
                pairs.push_back({original->second, packed});
        }
    }
    return pairs;
}
