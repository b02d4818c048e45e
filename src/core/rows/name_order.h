#pragma once

#include "core/walk/measured_tree.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

// The window's list orders rows by their whole paths: ASCII letters without regard to case,
// the exact bytes breaking ties. Below one folder every path begins alike, so a folder's rows
// can be put in order on their own, provided that everything below a subfolder is taken as one
// piece that sorts as though the subfolder's name ended in a separator: "a-b" and "a-b/x" come
// before "a/x", since '-' sorts before '/'.

// One place in a folder's order: an entry's own row, or everything below it (a subfolder the
// rows are named through).
struct NameOrderItem
{
    quint32 entry;
    bool below;
};

// The folder's order; nullopt when two of its subfolders differ in case only, so that the rows
// below them interleave and only whole paths can be compared.
std::optional<std::vector<NameOrderItem>> nameOrder(const MeasuredTree::Folder& folder);

// The same order for two whole paths: less than, equal to or greater than 0.
int comparePaths(QByteArrayView a, QByteArrayView b);
