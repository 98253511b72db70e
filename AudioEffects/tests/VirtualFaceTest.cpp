/*
 * Checks effects that act as faces of a compound effect, first a face without an owner and then
 * two faces inside their compound. Alone, a face refuses edits and has no owner to hand out.
 * Inside the compound, switching a face on shows in the compound's own on state, and one state
 * block taken from the compound carries the parameters of its faces.
 */
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/VirtualAudioEffect.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vistrel;

namespace {

class Face : public CVirtualAudioEffect {
public:
    Face(CAudioEffect* owner, int32_t typeId)
        : CVirtualAudioEffect(owner, FXF_READ | FXF_IN_PLACE)
        , m_typeId(typeId)
    {
        AddParameter(0, "strength", 0.0f, 1.0f, 0.0f);
    }
    int32_t GetTypeId() override { return m_typeId; }

private:
    int32_t m_typeId;
};

class Compound : public CCompoundEffChain {
public:
    // Each face gets the compound as its owner and is also appended to its chain, so calls can go
    // from face to owner and from compound to face.
    Compound()
    {
        Append(new Face(this, 200));
        Append(new Face(this, 201));
    }
    int32_t GetTypeId() override { return 203; }
};

} // namespace

TEST(VirtualFace, FacesWithoutOwnerRefuseEdits)
{
    Face face(nullptr, 200);
    CAudioEffect* slot = &face;
    EXPECT_EQ(face.BeginEditInSlot(&slot), nullptr);
    EXPECT_EQ(face.BeginEditInChain(nullptr), nullptr);
    EXPECT_EQ(face.AcceptEdit(), AFX_ERR_FAILED);
    EXPECT_EQ(face.RevertEdit(nullptr), nullptr);
    EXPECT_FALSE(face.IsEditCopy());
    EXPECT_EQ(face.GetOwnerReference(), nullptr);
    EXPECT_EQ(face.GetContainerKind(), kContainerFace);
    EXPECT_FALSE(face.IsOn(false)) << "faces start switched off";
    std::vector<uint8_t> buffer(16, 9);
    EXPECT_EQ(face.Read(buffer.data(), 16, nullptr), AFX_ERR_UNSUPPORTED);
    EXPECT_EQ(face.ReadAndProcess(buffer.data(), 16), AFX_ERR_FAILED);
    EXPECT_EQ(face.ReservedOperation3(), -1);
}

TEST(VirtualFace, CompoundAnswersForItsFaces)
{
    auto* compound = new Compound;
    EXPECT_EQ(compound->GetContainerKind(), kContainerCompound);
    EXPECT_FALSE(compound->IsOn(false)) << "every face is off: asked deep";
    CAudioEffect* face = compound->FindFirst(201, 0);
    ASSERT_NE(face, nullptr);
    face->SetOn(true, false, false);
    EXPECT_TRUE(compound->IsOn(false));
    auto* asFace = static_cast<CVirtualAudioEffect*>(face);
    CAudioEffect* owner = asFace->GetOwnerReference();
    EXPECT_EQ(owner, compound);
    // One reference comes from `new`, the second from GetOwnerReference, so the caller has to
    // release the owner it was given.
    EXPECT_EQ(compound->GetRefCount(), 2);
    owner->Release();
    // The face's global play hooks belong to the compound: they refuse.
    EXPECT_EQ(face->GlobalPlayStart(), 0);
    EXPECT_FALSE(face->HasFlags(EFFECT_GLOBAL_PLAYING));
    // A state block reaches the faces by type.
    face->SetParameterValue(0, 0.75f);
    int32_t words = 0;
    std::vector<uint32_t> kept;
    const uint32_t* block = compound->GetStateBlock(&words);
    // The words are copied out before the face changes, so the restore does not depend on the
    // compound's own buffer.
    kept.assign(block, block + words);
    // Zeroing first means the 0.75 read back below can only come from the block.
    face->SetParameterValue(0, 0.0f);
    EXPECT_EQ(compound->SetStateBlock(kept.data(), words), 0);
    EXPECT_NEAR(face->GetParameterValue(0), 0.75f, 1e-6);
    compound->Release();
}
