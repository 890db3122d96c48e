// The engine's abstract byte stream: files and other sources that scene files,
// images and saved games are read from and written to.
#pragma once

class NiBinaryStream {
public:
    virtual ~NiBinaryStream();
    virtual bool IsGood() = 0;
    virtual unsigned int Read(void* buffer, unsigned int bytes) = 0;
    virtual unsigned int Write(const void* buffer, unsigned int bytes) = 0;

    // Reads one line byte by byte: LF ends it (not stored), CR bytes are dropped,
    // at most size - 1 characters are stored and the text is NUL-terminated.
    // Returns the number of bytes consumed; size below 2 gives an empty text.
    unsigned int GetLine(char* buffer, unsigned int size);
};
