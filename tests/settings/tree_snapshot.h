// SPDX-License-Identifier: GPL-3.0-or-later
// What a folder tree holds, entry by entry, as lstat and read see it: type,
// owner, group, mode, size, a link's text, a device's numbers and a regular
// file's bytes. Two snapshots compare equal when nothing was changed, made,
// removed, followed or handed to another owner (times and inode numbers are
// left out: a replaced file has a new inode by design).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <climits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

struct TreeEntry {
    QString type;
    uint uid = 0;
    uint gid = 0;
    uint mode = 0;
    QByteArray data;  // a file's bytes, a link's text, a device's numbers

    bool operator==(const TreeEntry&) const = default;
    QString describe() const
    {
        return QStringLiteral("%1 uid %2 gid %3 mode %4 [%5]")
            .arg(type)
            .arg(uid)
            .arg(gid)
            .arg(mode, 4, 8, QLatin1Char('0'))
            .arg(QString::fromLatin1(data.toPercentEncoding()));
    }
};

using TreeSnapshot = QMap<QString, TreeEntry>;

inline TreeEntry missingEntry() { return TreeEntry{QStringLiteral("missing"), 0, 0, 0, {}}; }

inline TreeEntry describePath(const QString& path)
{
    TreeEntry entry;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return missingEntry();
    entry.uid = st.st_uid;
    entry.gid = st.st_gid;
    entry.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
        entry.type = QStringLiteral("file");
        QFile file(path);
        entry.data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    } else if (S_ISLNK(st.st_mode)) {
        entry.type = QStringLiteral("link");
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.constData(), target, sizeof target);
        entry.data = QByteArray(target, n > 0 ? int(n) : 0);
    } else if (S_ISDIR(st.st_mode)) {
        entry.type = QStringLiteral("folder");
    } else if (S_ISFIFO(st.st_mode)) {
        entry.type = QStringLiteral("fifo");
    } else {
        entry.type = S_ISCHR(st.st_mode) ? QStringLiteral("char device") : QStringLiteral("other");
        entry.data = QByteArray::number(major(st.st_rdev)) + ':' + QByteArray::number(minor(st.st_rdev));
    }
    return entry;
}

// Every entry under root (root itself as "."), by path relative to root.
inline TreeSnapshot snapshotTree(const QString& root)
{
    TreeSnapshot snapshot;
    snapshot.insert(QStringLiteral("."), describePath(root));
    const QDir top(root);
    const auto walk = [&](const auto& self, const QString& folder) -> void {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QString path = dir.filePath(name);
            const TreeEntry entry = describePath(path);
            snapshot.insert(top.relativeFilePath(path), entry);
            if (entry.type == QLatin1String("folder"))
                self(self, path);
        }
    };
    walk(walk, root);
    return snapshot;
}

// Empty when equal, else the entries that differ.
inline QString treeDifference(const TreeSnapshot& expected, const TreeSnapshot& actual)
{
    QStringList lines;
    QStringList paths = expected.keys() + actual.keys();
    paths.removeDuplicates();
    paths.sort();
    for (const QString& path : paths) {
        const TreeEntry want = expected.value(path, missingEntry());
        const TreeEntry got = actual.value(path, missingEntry());
        if (!(want == got))
            lines << QStringLiteral("%1: expected %2, found %3").arg(path, want.describe(), got.describe());
    }
    return lines.join(u'\n');
}
