#pragma once

#include <QByteArray>
#include <QString>

// A small tmpfs mounted on a folder for the lifetime of the object, for what a full or
// read-only disk does to the program. Mounting needs root, which CI has; elsewhere mounted() is
// false and error() says why, for the test's skip message.
class TinyFileSystem
{
public:
    // `options` as mount(8) takes them for tmpfs, for example "size=64k,nr_inodes=16".
    TinyFileSystem(const QString& folder, const QByteArray& options);
    ~TinyFileSystem();
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    QString error() const { return error_; }

    // Takes every free block into the file `name`: the next write that needs one fails with
    // ENOSPC. Undone by removing the file.
    bool fillBlocks(const QString& name) const;
    // Takes every free inode with empty files "name-N": the next file cannot be created.
    bool fillInodes(const QString& name) const;
    bool setReadOnly(bool readOnly) const;

private:
    QByteArray folder_;
    bool mounted_ = false;
    QString error_;
};
