// The help file "Quillmate.chm" read with chmlib: the objects (pages, pictures) stored in it, by path.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct chmFile;

class TKvHelpFile {
public:
    // Opens the file; IsOpen is false when chmlib cannot read it as a help file.
    explicit TKvHelpFile(const std::string& path);
    ~TKvHelpFile();
    TKvHelpFile(const TKvHelpFile&) = delete;
    TKvHelpFile& operator=(const TKvHelpFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    // The bytes of an object ("/eeaoe.htm"; a path without its leading '/' gets one); none when it is missing.
    std::optional<std::string> Read(const std::string& objectPath) const;
    // The paths of the stored files (pages, pictures, the table of contents), in the file's order.
    std::vector<std::string> Objects() const;

private:
    std::string path_;
    chmFile* file_ = nullptr;
};
