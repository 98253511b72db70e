/*
 * Accepts files whose container is reported as ASF and plays them through the graph of the base
 * class. Open closes the previous file, checks the container again, picks frame layout and source
 * kind, builds the graph and marks the reader open as its last step. Sound extraction only runs
 * the progress display and fails.
 */
#include "media/readers/ASFStream.h"

namespace vistrel {

namespace {

    bool IsAsf(const MediaFileFacts& facts) { return facts.formatName == "asf"; }

} // namespace

void FlashExtractionProgress(const char* waveName, WorkSimpleCallback* progress, const char* text)
{
    if (!waveName || !progress)
        return;
    progress->Begin(text, 0, 100, 0);
    progress->Position(100);
    progress->End();
}

IOVVideoImportPlugIn* CreateASFStream() { return CreateReaderModule<CASFStream>(); }

win::HRESULT CASFStream::GetPlugInInfo(ImportPlugInInfo* info)
{
    return AnswerPlugInInfo(info, kAsfImportModuleId, "ASF|WMV", "Internal DirectShow ASF Import");
}

win::HRESULT CASFStream::Probe(const char* fileName, win::DWORD* output, win::DWORD* fileTypeId)
{
    ClearProbeOutputs(output, fileTypeId);
    MediaFileFacts facts;
    if (!fileName || !InspectMediaFile(fileName, false, facts) || !IsAsf(facts))
        return win::E_FAIL;
    return win::S_OK;
}

win::HRESULT CASFStream::Open(const char* fileName, win::GUID outputFormat, win::DWORD)
{
    Close();
    if (!fileName)
        return win::E_POINTER;
    MediaFileFacts facts;
    if (!InspectMediaFile(fileName, true, facts) || !IsAsf(facts))
        return win::E_FAIL;
    DecoderOptions options;
    // YUY2 needs its own layout, RGB24 keeps the default one, and other formats are refused before
    // a graph is built.
    if (outputFormat == MEDIASUBTYPE_YUY2)
        options.layout = FrameLayout::Yuy2TopDown;
    else if (!(outputFormat == MEDIASUBTYPE_RGB24))
        return win::E_FAIL;
    m_sourceKind = kSourceDirectShowAsf;
    // One G.726 stream among several is enough to change the kind.
    for (const MediaStreamFacts& s : facts.streams)
        if (s.kind == MediaStreamFacts::Kind::Audio && s.codecName == "adpcm_g726")
            m_sourceKind = kSourceDirectShowAsfG726;
    if (!BuildGraph(fileName, options, GraphTimeFormat::MediaTime))
        return win::E_FAIL;
    // In units of 100 ns this is 0.8 s: an end at 100000000 (10 s) moves to 92000000 (9.2 s).
    if (m_sourceKind == kSourceDirectShowAsfG726)
        m_stopPosition -= 8000000;
    m_state = kOpen;
    return win::S_OK;
}

win::HRESULT CASFStream::ExtractAudio(const char* waveName, win::DWORD, WorkSimpleCallback* progress, win::DWORD)
{
    if (!(m_state & kOpen))
        return win::OLE_E_ADVF;
    FlashExtractionProgress(waveName, progress, "ASF Audio Extraction...");
    return win::E_FAIL;
}

} // namespace vistrel
