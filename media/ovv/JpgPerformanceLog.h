#pragma once
// The performance log of the JPEG frame encoder: while "Logging" of section
// "JpgPerformance" is on (Settings().JpgLogging), the first encoding of the
// run creates "JpgPerformance.log" in the program folder anew, writes which
// encoder is used, and from then on the meter "JpgEncoding" times every
// encoding and appends a report line every 25 of them.
//
// Only the IJG encoder (libjpeg-turbo) exists here, so the log always names
// it. Thread: the encoding thread; one log per process.
// The meter keeps its count of measurements across a close.

namespace vistrel {

class CFilePerformanceMeter;

/// The encoder's meter (JpgEncodingMeter of the video library) writing to
/// the log, which the first call with logging on opens; null while logging
/// is off (and then no file is made).
CFilePerformanceMeter* JpgEncodingLog();

/// Closes the log; the next encoding with logging on makes it anew. At exit
/// and in tests.
void CloseJpgPerformanceLog();

} // namespace vistrel
