#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A made-up web site for the benchmark: pages, style sheets and pictures of mixed sizes in
// nested folders, all files sparse so that even a million of them cost inodes, not disk space.
struct SyntheticTree
{
    QByteArray root;    // the folder that is dropped
    qint64 files = 0;   // regular files below root
    qint64 folders = 0; // folders below root, root itself not counted
};

// How the tree is laid out for `files` files: about a hundred files per folder, a hundred such
// folders under each top folder.
SyntheticTree plannedTree(const QByteArray& root, qint64 files);

// Creates the planned tree under tree.root, which must exist and be empty. Returns an error
// text on failure.
std::optional<QString> createTree(const SyntheticTree& tree);

// Whether `root` holds a tree made earlier for the same number of files, so a kept tree can be
// used again without making it anew.
bool isReusableTree(const SyntheticTree& tree);
