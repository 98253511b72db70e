/*
 * Runs a sound stream through one FFT restoration host that is steered by three member effects,
 * found by the type ids 200, 201 and 202. EnsureRestorationHost makes the host on demand and ties
 * its engine to this object; ReadAndProcess hands stereo blocks to it, and the engine fetches its
 * input through PullFromCompound and PullInput. ParametersChanged copies the members' on states
 * into the host, and the play handlers prepare, reset or stop it. Clone and the state block
 * functions carry the members' settings into a copy or a flat word array.
 */
#include "AudioEffects/CompoundDenoisDehiss.h"

#include <cstring>
#include <new>

#include "AudioEffects/AudioParameter.h"
#include "AudioEffects/RestorationFaces.h"
#include "Dsp/restoration/FFTRestorationHost.h"

namespace vistrel {

namespace {

    constexpr uint16_t kCompoundFlags = FXF_READ | FXF_EDITOR_OPENED | FXF_STEREO;

    int32_t PullFromCompound(void* context, void* buffer, int32_t bytes)
    {
        return static_cast<CCompoundDenoisDehiss*>(context)->PullInput(buffer, bytes);
    }

} // namespace

CCompoundDenoisDehiss::CCompoundDenoisDehiss()
{
    switchWord = 0;
    flagsWord = uint16_t(flagsWord | kCompoundFlags);
    CAudioEffect* faces[] = { new (std::nothrow) CVirtualDenoiser(this), new (std::nothrow) CVirtualDehisser(this),
        new (std::nothrow) CVirtualFFT_Filter(this) };
    for (CAudioEffect* face : faces)
        if (face)
            Append(face);
    facesChanged = 0;
    needsReset = 1;
    Reset();
    // The preset is part of the initial state, so the modified mark is cleared after it has been
    // applied.
    if (CAudioEffect* dehisser = Face(201)) {
        dehisser->ApplyPresetParameters(1, 2);
        dehisser->SetFlags(EFFECT_WAS_RESETED);
        dehisser->ClearFlags(EFFECT_MODIFIED);
    }
}

CCompoundDenoisDehiss::~CCompoundDenoisDehiss()
{
    // The engine stops before the faces it reads go.
    host.reset();
}

CAudioEffect* CCompoundDenoisDehiss::Face(int32_t typeId)
{
    members.PushCursor();
    CAudioEffect* found = DirectMemberOfType(typeId, false);
    members.PopCursor();
    return found;
}

bool CCompoundDenoisDehiss::IsActive()
{
    EnterLock(301);
    bool on = false;
    for (int32_t id : { 200, 201, 202 })
        if (CAudioEffect* f = Face(id))
            on = on || f->IsOn(false);
    LeaveLock(301);
    return on;
}

int32_t CCompoundDenoisDehiss::OnGlobalPlayStart()
{
    // ParametersChanged and IsActive look at IsOn and not at the bypass, so a face that is on but
    // bypassed would still count as running; it is therefore switched off here.
    for (int32_t id : { 200, 201, 202 })
        if (CAudioEffect* f = Face(id))
            if (f->IsOn(false) && f->IsBypassed(false))
                f->SetOn(false, true, false);
    if (host) {
        host->Prepare();
        host->RequestReset();
    }
    return 0;
}

int32_t CCompoundDenoisDehiss::OnLocalPlayStart()
{
    needsReset = 1;
    ParametersChanged(-1);
    if (host) {
        host->Prepare();
        host->RequestReset();
    }
    return 0;
}

int32_t CCompoundDenoisDehiss::OnGlobalPlayStop()
{
    if (host)
        host->Stop();
    return 0;
}

int32_t CCompoundDenoisDehiss::OnLocalPlayStop()
{
    if (host)
        host->Stop();
    return 0;
}

int32_t CCompoundDenoisDehiss::ParametersChanged(int32_t)
{
    if (!host)
        return 0;
    CAudioEffect* denoiser = Face(200);
    CAudioEffect* dehisser = Face(201);
    CAudioEffect* filter = Face(202);
    needsReset = 0;
    facesChanged = 0;
    if (dehisser)
        host->dehisserOn = dehisser->IsOn(false) ? 1 : 0;
    if (denoiser)
        host->denoiserOn = denoiser->IsOn(false) ? 1 : 0;
    if (filter)
        host->filterOn = filter->IsOn(false) ? 1 : 0;
    // Compares with the switches of the previous call, so the WasOn fields may be updated after
    // this test but not before. Going from all off to denoiser on requests a reset; adding the
    // dehisser while the denoiser runs finds wasOff false and requests none.
    bool const wasOff = !host->dehisserWasOn && !host->denoiserWasOn && !host->filterWasOn;
    bool const nowOn = host->dehisserOn || host->denoiserOn || host->filterOn;
    if (wasOff && nowOn)
        host->RequestReset();
    host->dehisserWasOn = host->dehisserOn;
    host->denoiserWasOn = host->denoiserOn;
    host->filterWasOn = host->filterOn;
    return 1;
}

int32_t CCompoundDenoisDehiss::EnsureRestorationHost()
{
    if (host)
        return ParametersChanged(-1);
    if (GetState() == EFFECT_CLOSED)
        return 0;
    EnterLock(302);
    // The state is tested again under the lock, since it may have changed during the wait; this
    // second test also turns away any state other than EFFECT_OPENED.
    if (GetState() != EFFECT_OPENED) {
        LeaveLock(302);
        return 0;
    }
    host = std::unique_ptr<CFFTRestorationHost>(new (std::nothrow) CFFTRestorationHost());
    if (!host) {
        LeaveLock(302);
        return 0;
    }
    host->engine->pullInput = PullFromCompound;
    host->engine->pullContext = this;
    host->BindFace("Dehisser", Face(201));
    host->BindFace("Denoiser", Face(200));
    host->BindFace("FFTFilter", Face(202));
    host->Prepare();
    facesChanged = 1;
    int32_t result = ParametersChanged(-1);
    // A host made during playback missed the start calls, so they are made up for here. The local
    // start runs after the global one and only when ParametersChanged gave 1; a nonzero answer
    // from either turns the result into 0.
    if (HasFlags(EFFECT_LOCAL_PLAYING) || HasFlags(EFFECT_GLOBAL_PLAYING)) {
        if (OnGlobalPlayStart() != 0)
            result = 0;
        else if (result == 1 && HasFlags(EFFECT_LOCAL_PLAYING) && OnLocalPlayStart() != 0)
            result = 0;
    }
    LeaveLock(302);
    return result;
}

int32_t CCompoundDenoisDehiss::PullInput(void* buffer, int32_t bytes)
{
    // A request for nothing succeeds without touching the source.
    if (bytes == 0)
        return 0;
    return CallFillSource(buffer, bytes);
}

int32_t CCompoundDenoisDehiss::ReadAndProcess(void* buffer, int32_t bytes)
{
    if (!buffer || bytes <= 0)
        return AFX_ERR_NULL;
    if (members.count == 0) {
        CallFillSource(buffer, bytes);
        return 0;
    }
    int32_t const format = processingFormat;
    if (format != kFormatInt16Stereo && format != kFormatFloatStereo) {
        // The engine streams stereo blocks only; others pass unchanged.
        return CallFillSource(buffer, bytes);
    }
    if (!host)
        return AFX_ERR_FAILED;
    return host->ProcessPlaybackBlock(buffer, bytes, this, nullptr, format) == 1 ? 0 : AFX_ERR_FAILED;
}

int32_t CCompoundDenoisDehiss::Edit(int32_t typeId, int32_t (CFFTRestorationHost::*open)())
{
    // The lock covers the lookup alone, so it is not held by this function while the editor is
    // open.
    EnterLock(303);
    CAudioEffect* face = Face(typeId);
    LeaveLock(303);
    if (!face)
        return -2;
    EnsureRestorationHost();
    if (!host)
        return -2;
    // The host's answer 2 becomes 3; any other answer becomes 2.
    int32_t const answer = ((*host).*open)();
    return answer == 2 ? 3 : 2;
}

int32_t CCompoundDenoisDehiss::EditDenoiser(intptr_t)
{
    return Edit(200, &CFFTRestorationHost::OpenDenoiserEditor);
}

int32_t CCompoundDenoisDehiss::EditDehisser(intptr_t)
{
    return Edit(201, &CFFTRestorationHost::OpenDehisserEditor);
}

int32_t CCompoundDenoisDehiss::EditFFTFilter(intptr_t)
{
    return Edit(202, &CFFTRestorationHost::OpenFilterEditor);
}

CAudioEffect* CCompoundDenoisDehiss::Clone(uint32_t flags)
{
    CAudioEffect* made = CCompoundEffChain::Clone(flags);
    if (!made || made == this)
        return made;
    auto* copy = static_cast<CCompoundDenoisDehiss*>(made);
    for (int32_t id : { 200, 201, 202 }) {
        CAudioEffect* from = Face(id);
        CAudioEffect* to = copy->Face(id);
        if (!from || !to)
            continue;
        for (int32_t p = 0; p < from->GetParameterCount(); ++p)
            to->SetParameterValueByIndex(p, from->GetParameterValueByIndex(p), false, false);
        if (from->HasFlags(EFFECT_DEFAULT))
            to->SetFlags(EFFECT_DEFAULT);
        else
            to->ClearFlags(EFFECT_DEFAULT);
        for (int32_t b : { 10, 11, 12, 13, 14, 15, 16 }) {
            // A buffer that was found counts as in use, so each non-null result needs its own
            // DropUse, also when there was no data to copy.
            CAudioParameterBuffer* source = from->FindParameterBuffer(b);
            CAudioParameterBuffer* target = source ? to->FindParameterBuffer(b) : nullptr;
            if (source && target && source->GetData())
                target->SetData(source->GetData(), source->GetByteSize());
            if (target)
                target->DropUse();
            if (source)
                source->DropUse();
        }
        // The whole flags word is copied after the setters have run, so whatever they changed in
        // it is overwritten by the source's value.
        to->flagsWord = from->flagsWord;
        to->SetStateWord(from->GetSwitchWord(), true);
        if (id == 200) {
            auto* a = static_cast<CVirtualDenoiser*>(from);
            auto* b = static_cast<CVirtualDenoiser*>(to);
            std::memcpy(b->noisePrintName, a->noisePrintName, sizeof a->noisePrintName);
            // A source with a filled list and a host asks the copy to make a host of its own;
            // hosts are not shared, since each engine pulls from its own compound.
            if (a->listFilled && host) {
                b->listFilled = 1;
                copy->EnsureRestorationHost();
            }
        }
    }
    return made;
}

// State block: [0] words n, [1] 203, [2] switch word, [3] 4 parts, [4] n - 5,
// then per part its index (0 denoiser, 1 dehisser, 2 FFT filter, 3 the
// compound's own settings) and its block.
const uint32_t* CCompoundDenoisDehiss::GetStateBlock(int32_t* wordCountOut)
{
    std::vector<uint32_t> parts[4];
    int32_t const ids[3] = { 200, 201, 202 };
    for (int i = 0; i < 3; ++i) {
        CAudioEffect* f = Face(ids[i]);
        int32_t n = 0;
        const uint32_t* b = f ? f->GetStateBlock(&n) : nullptr;
        if (!b || n <= 0)
            return nullptr;
        parts[i].assign(b, b + n);
    }
    int32_t n = 0;
    // The qualified call reaches the base version; a virtual call would come back into this
    // function.
    const uint32_t* own = CAudioEffect::GetStateBlock(&n);
    if (!own || n <= 0)
        return nullptr;
    parts[3].assign(own, own + n);
    compoundBlock.assign(5, 0);
    for (uint32_t i = 0; i < 4; ++i) {
        compoundBlock.push_back(i);
        compoundBlock.insert(compoundBlock.end(), parts[i].begin(), parts[i].end());
    }
    // With face blocks of 10, 8 and 12 words and 6 own words, the size is 5 header words + 4
    // indexes + 36 = 45, and word 4 holds 40. The returned pointer is good at most until the next
    // call refills compoundBlock.
    uint32_t const total = uint32_t(compoundBlock.size());
    compoundBlock[0] = total;
    compoundBlock[1] = 203;
    compoundBlock[2] = switchWord;
    compoundBlock[3] = 4;
    compoundBlock[4] = total - 5;
    if (wordCountOut)
        *wordCountOut = int32_t(total);
    return compoundBlock.data();
}

int32_t CCompoundDenoisDehiss::SetStateBlock(const uint32_t* block, int32_t availableWords)
{
    if (!block || availableWords < 5)
        return AFX_ERR_FAILED;
    int32_t const n = int32_t(block[0]);
    if (n <= 3 || n > availableWords || block[1] != 203 || block[3] != 4)
        return AFX_ERR_FAILED;
    // Settings are applied while the block is being read: when a later part is refused, the switch
    // word and the parts before it have already been taken over.
    SetStateWord(uint16_t(block[2]), true);
    int32_t at = 5;
    int32_t const ids[3] = { 200, 201, 202 };
    for (int i = 0; i < 4; ++i) {
        // Each part: its index, then a block whose first word is its length.
        if (at + 1 >= n || int32_t(block[at]) != i)
            return AFX_ERR_FAILED;
        int32_t const words = int32_t(block[at + 1]);
        if (words <= 0 || at + 1 + words > n)
            return AFX_ERR_FAILED;
        int32_t result;
        if (i < 3) {
            CAudioEffect* f = Face(ids[i]);
            result = f ? f->SetStateBlock(block + at + 1, words) : AFX_ERR_FAILED;
        } else {
            result = CAudioEffect::SetStateBlock(block + at + 1, words);
        }
        if (result != 0)
            return result;
        // The length counts itself but not the index before it. A first part of 10 words has its
        // index at 5 and its block at 6 to 15, so the next index is at 5 + 1 + 10 = 16.
        at += 1 + words;
    }
    return 0;
}

} // namespace vistrel
