// Physical vehicle (see GOPhysicalVehicle.h).
#include "vehicle/GOPhysicalVehicle.h"

#include "app/frame/AppDataPath.h"
#include "foundation/VoskIniFile.h"

// Finds a car's physics template by opening its own settings file, so "Car" and 2 lead to
// "Car_2.ini"; out is emptied first, so a failed lookup leaves no old name behind.
bool CGOPhysicalVehicle::ReadPhysicsTemplateName(VoskString& out, const VoskString& carName,
                                                 std::int32_t carNumber)
{
    out = VoskString();
    CVoskRCPtr<CVoskIniFile> file;
    OpenIniFile(file, VoskString::Format("%s_%d.ini", carName.GetChars(), static_cast<int>(carNumber)),
                "Vehicle");
    const CVoskIniSection* physics = file.IsValid() ? file->FindSection("physics") : nullptr;
    if (!physics)
        return false;
    // A section without the key still counts as success, with out empty.
    out = physics->GetString("physicstemplatename", "");
    return true;
}
