// Resource archives: an index file (".IDX") holding a tree of folders and files
// beside an image file (".IMG") holding their data. Reads versions 0x101 and
// 0x113, writes 0x113; items are read through up to 32 handles per archive.
#pragma once

#include <cstdint>

class CVoskResourceImage;
class CVoskResourceFolder;
class VoskResourceReader;
class VoskResourceWriter;

constexpr std::uint32_t VOSK_RESOURCE_VERSION_101 = 0x101;
constexpr std::uint32_t VOSK_RESOURCE_VERSION_113 = 0x113;
constexpr int VOSK_RESOURCE_HEADER_SIZE = 32;
constexpr int VOSK_RESOURCE_MAX_HANDLES = 32;

// Item type tags.
enum : int {
    VOSK_RESOURCE_FOLDER = 0,
    VOSK_RESOURCE_FILE = 1,
    VOSK_RESOURCE_INFO_FILE = 2
};

// Error codes of CVoskResourceImage.
enum : int {
    VOSK_RES_ERR_OPEN_IMAGE = -2,    // "Could not open image file."
    VOSK_RES_ERR_ALREADY_OPEN = -3,  // "Another image is opened."
    VOSK_RES_ERR_NOT_LOADED = -4,    // "No image file loaded."
    VOSK_RES_ERR_IMAGE_VERSION = -5, // "Image file has incorrect version."
    VOSK_RES_ERR_OPEN_INDEX = -7,    // "Could not open index file."
    VOSK_RES_ERR_INDEX = -8,         // index version, root tag or damaged index
    VOSK_RES_ERR_NOT_FOUND = -10,    // "Item not found"
    VOSK_RES_ERR_END = -11,          // read position at the end of the item
    VOSK_RES_ERR_NO_HANDLE = -12,    // "No free handles. Maximum number of open handles is 32."
    VOSK_RES_ERR_HANDLE = -13,       // "Invalid handle."
};

// Common part of every index record: the item's name and its place in the tree.
class CVoskResourceItem {
public:
    explicit CVoskResourceItem(const char* name = "");
    virtual ~CVoskResourceItem();
    CVoskResourceItem(const CVoskResourceItem&) = delete;
    CVoskResourceItem& operator=(const CVoskResourceItem&) = delete;

    virtual int GetType() const = 0;
    // Appends the record in the 0x113 layout.
    virtual bool Write(VoskResourceWriter& out) const;
    // Reads the record in the reader's version; false on a damaged record.
    virtual bool Read(VoskResourceReader& in);

    const char* GetName() const { return m_name ? m_name : ""; }
    // Stored name bytes, the terminator included.
    std::uint16_t GetNameLength() const { return m_nameLength; }
    bool SetName(const char* name);
    CVoskResourceFolder* GetParent() const { return m_parent; }
    CVoskResourceImage* GetImage() const { return m_image; }

protected:
    std::uint16_t m_nameLength = 0;
    char* m_name = nullptr;
    CVoskResourceFolder* m_parent = nullptr;
    CVoskResourceImage* m_image = nullptr;

    friend class CVoskResourceFolder;
    friend class CVoskResourceImage;
};

class CVoskResourceFolder : public CVoskResourceItem {
public:
    explicit CVoskResourceFolder(const char* name = "");
    ~CVoskResourceFolder() override;

    int GetType() const override { return VOSK_RESOURCE_FOLDER; }
    bool Write(VoskResourceWriter& out) const override;
    bool Read(VoskResourceReader& in) override;

    // Finds an item by a relative path, letters in any case. With descend set,
    // leading components name sub-folders; otherwise the whole path is one name.
    CVoskResourceItem* Find(const char* path, bool descend) const;

    // Takes ownership of the child and links it to this folder.
    bool AddChild(CVoskResourceItem* child);
    int GetChildCount() const { return m_count; }
    CVoskResourceItem* GetChild(int i) const { return m_children[i]; }

private:
    CVoskResourceItem* FindChild(const char* name, std::uint32_t length, bool folderOnly) const;
    void BuildLookup() const;

    CVoskResourceItem** m_children = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_capacity = 0;
    // Child indices ordered by case-folded name (stable), built on demand for
    // large folders so lookups stay logarithmic.
    mutable std::int32_t* m_lookup = nullptr;
};

class CVoskResourceFile : public CVoskResourceItem {
public:
    explicit CVoskResourceFile(const char* name = "");
    ~CVoskResourceFile() override;

    int GetType() const override { return VOSK_RESOURCE_FILE; }
    bool Write(VoskResourceWriter& out) const override;
    bool Read(VoskResourceReader& in) override;
    // Copies the info blob; plain files have none (0).
    virtual std::uint32_t GetInfo(void* buffer, std::uint32_t size) const;
    // Appends the source file's bytes to the end of the image and records them.
    virtual bool AddData(int imageStream, const char* sourcePath);
    // The same for bytes in memory (writers that make the items themselves).
    bool AddBytes(int imageStream, const void* bytes, std::uint32_t size);
    // Copies the item's stored bytes into a new file.
    virtual bool Extract(int imageStream, const char* targetPath) const;

    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetStoredSize() const { return m_storedSize; }
    bool IsPacked() const { return m_size != m_storedSize; }
    std::uint32_t GetOffsetCount() const { return m_offsetCount; }
    std::uint32_t GetOffset(std::uint32_t i) const { return m_offsets[i]; }
    // For writers that store LZSS-packed data: the unpacked and stored sizes.
    void SetSizes(std::uint32_t size, std::uint32_t storedSize);

protected:
    // Records stored bytes appended at offset; a second copy must be as long.
    bool RecordData(std::int64_t offset, std::uint32_t size);

    std::uint32_t m_size = 0;
    std::uint32_t m_storedSize = 0;
    std::uint32_t m_offsetCount = 0;
    std::uint32_t* m_offsets = nullptr;
};

class CVoskResourceInfoFile : public CVoskResourceFile {
public:
    explicit CVoskResourceInfoFile(const char* name = "");
    ~CVoskResourceInfoFile() override;

    int GetType() const override { return VOSK_RESOURCE_INFO_FILE; }
    bool Write(VoskResourceWriter& out) const override;
    bool Read(VoskResourceReader& in) override;
    std::uint32_t GetInfo(void* buffer, std::uint32_t size) const override;
    bool SetInfo(const void* info, std::uint32_t length);

private:
    std::uint32_t m_infoLength = 0;
    std::uint8_t* m_info = nullptr;
};

// One opened archive and its item handles.
class CVoskResourceImage {
public:
    CVoskResourceImage();
    ~CVoskResourceImage();
    CVoskResourceImage(const CVoskResourceImage&) = delete;
    CVoskResourceImage& operator=(const CVoskResourceImage&) = delete;

    // Opens the pair name.IMG / name.IDX for the path, whatever its extension;
    // mode 0 read, 1 create, 2 update. 0 or a negative code.
    int Open(const char* path, int mode);
    // Closes the image, destroys the tree and invalidates every item handle.
    int Close();

    int OpenItem(const char* path);
    // Reads the item's stored bytes (the packed bytes of a packed item).
    int ReadItem(int handle, void* buffer, int bytes);
    // Moves the read position, clamped to the stored bytes; 0 or a code.
    int SeekItem(int handle, int offset, int origin);
    int GetItemSize(int handle);
    int GetItemStoredSize(int handle);
    int CloseItem(int handle);

    const char* GetErrorText() const { return m_errorText; }
    CVoskResourceFolder* GetRoot() const { return m_root; }
    std::uint32_t GetVersion() const { return m_version; }
    int GetOpenMode() const { return m_openMode; }
    int GetImageStream() const { return m_imageStream; }

    // Writes the 32-byte header (version 0x113 and the maker text) at the
    // stream's position.
    static bool WriteHeader(int stream);
    // Writes a whole 0x113 index: header, root tag and the root's record.
    static bool WriteIndexFile(const char* path, const CVoskResourceFolder& root);

private:
    struct ItemHandle {
        CVoskResourceFile* item;
        std::int32_t dataOffset;
        std::int32_t storedSize; // raw bytes readable through the handle
        std::int32_t position;
    };

    int Fail(int code, const char* text);
    bool ValidHandle(int handle) const;

    CVoskResourceFolder* m_root = nullptr;
    char m_errorText[256];
    char m_imageName[256];
    char m_indexName[256];
    int m_imageStream = -1;
    int m_openMode = 0;
    std::uint32_t m_version = 0;
    ItemHandle m_handles[VOSK_RESOURCE_MAX_HANDLES];
};
