// The process-wide stack of file creators.
#include "foundation/VoskFileProvider.h"

#include "foundation/VoskArray.h"

namespace {

// Released entry by entry at exit.
CVoskArray<CVoskRCPtr<CVoskFileBaseCreator>>& Stack()
{
    // Built on first use, so a push made during another file's static initialisation still finds a
    // constructed stack.
    static CVoskArray<CVoskRCPtr<CVoskFileBaseCreator>> stack;
    return stack;
}

} // namespace

CVoskFileBase::~CVoskFileBase() = default;

bool CVoskFileBase::Close() { return Flush(); }

CVoskFileBaseCreator::~CVoskFileBaseCreator() = default;

void VoskPushFileProvider(CVoskFileBaseCreator* creator)
{
    // Null is dropped here, which lets VoskOpenFile call the top entry unchecked.
    if (creator)
        Stack().Add(CVoskRCPtr<CVoskFileBaseCreator>(creator));
}

CVoskFileBase* VoskOpenFile(const char* name, int mode)
{
    auto& stack = Stack();
    if (stack.IsEmpty())
        return nullptr;
    // Only the last pushed creator is asked; its failure does not fall through to earlier ones.
    return stack[stack.GetSize() - 1]->Open(name, mode);
}
