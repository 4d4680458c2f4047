#pragma once

// Tells when a file has been written anew: a writer closed it after writing, or another
// file was renamed into its place. Writes still under way (the file open for writing)
// are not a change until they end. Watches the file's folder through inotify, so that
// replacing the file (a new inode) is seen like rewriting it. A path that is a symbolic
// link is watched at its target too (in the target's folder, under the target's name), as
// the link's own name does not change when the file it names is written.
//
// Contract: one thread calls every member; changed() never blocks, so the update hook
// asks it every frame.

#include <string>
#include <vector>

class FileWatch {
public:
    FileWatch() = default;
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches path (ending any earlier watch); false, with the reason in `why`, when its
    // folder cannot be watched.
    bool watch(const std::string& path, std::string& why);
    void stop();
    bool watching() const { return descriptor >= 0; }
    const std::string& path() const { return watchedPath; }
    // True when the file has changed since the last call.
    bool changed();

private:
    // A folder watched and the name in it that stands for the file.
    struct WatchedName {
        int watchDescriptor;
        std::string name;
    };
    bool watchName(const std::string& path, std::string& why);

    int descriptor = -1;
    std::string watchedPath;
    std::vector<WatchedName> names;
};
