// Base of every engine object with a name, user data and animation: scene
// objects, properties, effects and textures. Holds the name, the list of extra
// data and the chain of time controllers.
#pragma once

#include "engine/core/NiObject.h"

class NiExtraData;
class NiTimeController;

class NiObjectNET : public NiObject {
public:
    NiDeclareTypeRecord

    NiObjectNET();
    ~NiObjectNET() override;

    void ReadFromStream(NiStream& stream) override;
    void ResolveLinks(NiStream& stream) override;
    bool RegisterForSave(NiStream& stream) override;
    void WriteToStream(NiStream& stream) const override;
    bool IsSameAs(const NiObject* other) const override;
    void AppendDebugStrings(NiTArray<char*>& strings) const override;
    void FixUpCopy() override;

    // Keeps a copy of the text; null clears the name.
    void SetName(const char* name);
    const char* GetName() const { return m_pName; }

    // Extra data: a new element becomes the head of the list.
    void AddExtraData(NiExtraData* extraData);
    void RemoveExtraData(NiExtraData* extraData);
    NiExtraData* GetExtraData() const;

    // Controller chain (head first).
    NiTimeController* GetControllers() const;
    void SetControllers(NiTimeController* controller);
    void RemoveController(NiTimeController* controller);
    // The first controller of the chain whose class is or derives from the record.
    NiTimeController* FindControllerOfType(const NiTypeRecord* record) const;
    // Takes the chain apart link by link, each controller forgetting this
    // object as its target: what a dying object does to its chain, so that a
    // controller held elsewhere keeps neither this object nor the rest.
    void CutControllerChain();

    // Copies this part into a new object of the caller's class; every
    // subclass's CreateCopy calls it first.
    void CopyInto(NiObjectNET* copy);

protected:
    char* m_pName;
    NiPointer<NiExtraData> m_spExtraData;
    NiPointer<NiTimeController> m_spControllers;
};
