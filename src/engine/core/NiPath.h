// A file path taken apart into drive, directory, name and extension (lower
// case), with an optional extra sub-folder put behind the directory when the
// path is joined again (texture folders of reduced quality use it).
#pragma once

class NiPath {
public:
    explicit NiPath(const char* path);

    // Joins the parts into out (at least GetMaxLength() characters) in lower
    // case; false, with out empty, when the path would not fit.
    bool Rebuild(char* out) const;
    static unsigned int GetMaxLength() { return 260; }

    // False when the path given to the constructor had a part too long for its
    // buffer; every part is empty then.
    bool IsValid() const { return m_valid; }
    const char* GetDrive() const { return m_drive; }
    const char* GetDirectory() const { return m_directory; }
    const char* GetName() const { return m_name; }
    const char* GetExtension() const { return m_extension; }
    const char* GetSubFolder() const { return m_subFolder; }
    // Sets the extra sub-folder (lower-cased); false when it is too long.
    bool SetSubFolder(const char* folder);

private:
    char m_directory[256];
    char m_drive[3];
    char m_extension[256];
    char m_name[256];
    char m_subFolder[256];
    bool m_valid;
};
