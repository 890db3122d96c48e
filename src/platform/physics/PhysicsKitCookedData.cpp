// Cooked data records: other data a load cooks (a track's per-chunk shadow
// sets) under a record's head and checksum (see PhysicsKitCooked.h).
#include "platform/physics/PhysicsKitCookedInternal.h"

namespace physkit::cooked {

std::string EncodeData(const SKey& key, const std::string& payload)
{
    std::string out = Head(kKindData, key);
    out.reserve(out.size() + payload.size() + 8);
    out += payload;
    Seal(out);
    return out;
}

bool DecodeData(const void* data, std::size_t size, const SKey& key, std::string& payload, std::string& why,
                bool checked)
{
    Reader r{static_cast<const std::uint8_t*>(data), size};
    if (!OpenRecord(r, kKindData, key, why, checked))
        return false;
    payload.assign(reinterpret_cast<const char*>(r.data + r.pos), r.Left());
    return true;
}

} // namespace physkit::cooked
