#pragma once
// Lists the top-level chunks of a project file as Python's standard chunk
// module walks them: an independent reader of what our writer produced.

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <string>

namespace vistrel::testing {

/// The top-level chunk ids of the RIFF "PRDL" form in `path`, in file order,
/// separated by blanks; a LIST chunk is shown as "LIST:<type>".
inline std::string TopLevelChunks(const std::string& path)
{
    const std::string script = R"(
import chunk, sys, warnings
warnings.simplefilter('ignore')
form = chunk.Chunk(open(sys.argv[1], 'rb'), bigendian=False)
assert form.getname() == b'RIFF' and form.read(4) == b'PRDL'
names = []
while True:
    try:
        c = chunk.Chunk(form, bigendian=False)
    except EOFError:
        break
    name = c.getname().decode('latin-1')
    if name == 'LIST':
        name += ':' + c.read(4).decode('latin-1')
    names.append(name)
    c.skip()
print(' '.join(names))
)";
    std::string out;
    EXPECT_EQ(RunProgram({ "/usr/bin/python3", "-c", script, path }, &out), 0);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace vistrel::testing
