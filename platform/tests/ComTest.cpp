/*
 * Checks the COM layer from a caller's side, with a small two-interface object and its class
 * factory as the things under test. Reference counts are read from the results of AddRef and
 * Release, and a global count of live objects shows when the last reference deletes one. The
 * creation tests run the full path: a class-object function hands out the factory, the factory
 * makes the object, and the caller keeps one reference. GUID text, the task allocator and loading
 * a server from a library are covered too, with tables for the inputs that must fail.
 */
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/com/InProcServer.h"
#include "platform/com/TaskMem.h"
#include "platform/com/Unknown.h"

#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace win;

namespace {

// {6B8D2C4A-1F3E-4A5B-9C7D-0E1F2A3B4C5D}
constexpr IID IID_ICounter
    = { 0x6B8D2C4A, 0x1F3E, 0x4A5B, { 0x9C, 0x7D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D } };
// {6B8D2C4B-1F3E-4A5B-9C7D-0E1F2A3B4C5D}
constexpr IID IID_INamed = { 0x6B8D2C4B, 0x1F3E, 0x4A5B, { 0x9C, 0x7D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D } };
// The three ids differ only in the last hex digit of the first field (A, B, C), so a comparison
// that skipped that field would mix them up.
constexpr CLSID CLSID_Counter
    = { 0x6B8D2C4C, 0x1F3E, 0x4A5B, { 0x9C, 0x7D, 0x0E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D } };

class ICounter : public IUnknown {
public:
    virtual int Next() = 0;

protected:
    // Protected and not virtual, so deleting through an interface pointer does not compile; an
    // object's life ends through Release.
    ~ICounter() = default;
};

class INamed : public IUnknown {
public:
    virtual const char* Name() = 0;

protected:
    ~INamed() = default;
};

// Counts live objects so that tests see when the last Release deletes.
int g_liveCounters = 0;

// Implements two interfaces on one object with one reference count, which lets the tests move
// between them with QueryInterface.
class Counter final : public ComObject<ICounter, INamed> {
public:
    Counter() { ++g_liveCounters; }
    int Next() override { return ++m_value; }
    const char* Name() override { return "counter"; }

protected:
    // Protected, so outside code can neither delete a Counter nor put one on the stack.
    ~Counter() override { --g_liveCounters; }
    // The result travels as void*, and the two interfaces sit at different addresses inside the
    // object. Each cast must therefore name the interface asked for; returning plain `this` would
    // give callers a pointer they cannot cast back correctly.
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_ICounter)
            return static_cast<ICounter*>(this);
        if (iid == IID_INamed)
            return static_cast<INamed*>(this);
        // IUnknown is answered by the base, which gives one pointer whichever interface was asked.
        return ComObject::FindInterface(iid);
    }

private:
    int m_value = 0;
};

class CounterFactory final : public ComObject<IClassFactory> {
public:
    // The new object starts with the creator's reference, which the ComPtr takes over. A
    // successful query adds the caller's, and the ComPtr drops the first on return, leaving one.
    // When the query fails, that drop is the last reference and deletes the object.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ComPtr<Counter> counter;
        counter.Attach(new Counter);
        return counter->QueryInterface(iid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

protected:
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_IClassFactory)
            return static_cast<IClassFactory*>(this);
        return ComObject::FindInterface(iid);
    }
};

// Has the signature of a server's entry point, so a test can pass it directly without a library.
// The factory's references work as in CreateInstance: the caller keeps only what the query added.
HRESULT GetCounterClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!(clsid == CLSID_Counter)) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    ComPtr<CounterFactory> factory;
    factory.Attach(new CounterFactory);
    return factory->QueryInterface(iid, object);
}

} // namespace

TEST(ComObject, QueryInterfaceFollowsTheRules)
{
    auto* counter = new Counter;
    ICounter* asCounter = counter;
    ASSERT_EQ(g_liveCounters, 1);

    // A refused query must add no reference; the counts further down would be one too high
    // otherwise.
    EXPECT_EQ(asCounter->QueryInterface(IID_INamed, nullptr), E_POINTER);

    // Starts from a non-null value so that the null check proves the failing call wrote to it.
    void* out = reinterpret_cast<void*>(uintptr_t(0xBAD));
    // The class id serves here as an interface id that nothing answers.
    EXPECT_EQ(asCounter->QueryInterface(CLSID_Counter, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    // IID_IUnknown gives one identity whichever interface is asked.
    void* unknownFromCounter = nullptr;
    void* unknownFromNamed = nullptr;
    void* named = nullptr;
    ASSERT_EQ(asCounter->QueryInterface(IID_INamed, &named), S_OK);
    ASSERT_EQ(asCounter->QueryInterface(IID_IUnknown, &unknownFromCounter), S_OK);
    ASSERT_EQ(static_cast<INamed*>(named)->QueryInterface(IID_IUnknown, &unknownFromNamed), S_OK);
    EXPECT_EQ(unknownFromCounter, unknownFromNamed);
    EXPECT_STREQ(static_cast<INamed*>(named)->Name(), "counter");

    // Three successful queries added three references to the creator's one.
    EXPECT_EQ(asCounter->AddRef(), 5u);
    EXPECT_EQ(asCounter->Release(), 4u);
    // Each reference is given back through the pointer its query returned, and all of them lower
    // the same count: 4 to 3, 2, 1 and then 0.
    EXPECT_EQ(static_cast<IUnknown*>(unknownFromNamed)->Release(), 3u);
    EXPECT_EQ(static_cast<IUnknown*>(unknownFromCounter)->Release(), 2u);
    EXPECT_EQ(static_cast<INamed*>(named)->Release(), 1u);
    EXPECT_EQ(g_liveCounters, 1);
    EXPECT_EQ(asCounter->Release(), 0u);
    EXPECT_EQ(g_liveCounters, 0);
}

TEST(ComPtr, HoldsExactlyOneReferencePerOwner)
{
    auto* counter = new Counter;
    {
        ComPtr<ICounter> a;
        a.Attach(counter); // takes the creator's reference
        ComPtr<ICounter> b = a;
        // Moving hands b's reference to c, so the count stays at 2 and b is empty.
        ComPtr<ICounter> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(c->Next(), 1);
        EXPECT_EQ(a->AddRef(), 3u); // a and c, plus this one
        a->Release();

        ComPtr<INamed> named;
        EXPECT_EQ(c.As(IID_INamed, named), S_OK);
        EXPECT_STREQ(named->Name(), "counter");
        ComPtr<INamed> none;
        EXPECT_EQ(c.As(CLSID_Counter, none), E_NOINTERFACE);
        EXPECT_FALSE(none);

        a = c; // the same object again: one reference for a, as before
        // The count is 3 here, for a, c and named. The two resets bring it to 1, held by a alone.
        c.Reset();
        named.Reset();
        EXPECT_EQ(g_liveCounters, 1);
        // Detach empties a without releasing, so the reference is now raw's to give back, and the
        // end of the block must not release it again.
        ICounter* raw = a.Detach();
        EXPECT_EQ(raw->Release(), 0u);
        EXPECT_EQ(g_liveCounters, 0);
    }
    EXPECT_EQ(g_liveCounters, 0);
}

struct GuidTextCase {
    const char* name;
    const char* text;
    bool valid;
};

// googletest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const GuidTextCase& c, std::ostream* os) { *os << c.name; }
// DashMoved and SignInField keep the right length, so a length check alone cannot reject them; the
// sign would get past a number parser that accepts "+".
const GuidTextCase kGuidTexts[] = {
    { "UpperCase", "{6B8D2C4A-1F3E-4A5B-9C7D-0E1F2A3B4C5D}", true },
    { "LowerCase", "{6b8d2c4a-1f3e-4a5b-9c7d-0e1f2a3b4c5d}", true },
    { "NoBraces", "6B8D2C4A-1F3E-4A5B-9C7D-0E1F2A3B4C5D", false },
    { "MissingClosingBrace", "{6B8D2C4A-1F3E-4A5B-9C7D-0E1F2A3B4C5D", false },
    { "DashMoved", "{6B8D2C4A1-F3E-4A5B-9C7D-0E1F2A3B4C5D}", false },
    { "NotHex", "{6B8D2C4G-1F3E-4A5B-9C7D-0E1F2A3B4C5D}", false },
    { "SignInField", "{+B8D2C4A-1F3E-4A5B-9C7D-0E1F2A3B4C5D}", false },
    { "TooLong", "{6B8D2C4A-1F3E-4A5B-9C7D-0E1F2A3B4C5D0}", false },
    { "Empty", "", false },
};
class GuidTextTable : public ::testing::TestWithParam<GuidTextCase> { };

TEST_P(GuidTextTable, ParsesOnlyTheBracedForm)
{
    const GuidTextCase& c = GetParam();
    std::optional<GUID> const g = GuidFromString(c.text);
    ASSERT_EQ(g.has_value(), c.valid);
    // Both valid rows spell the same id, so upper and lower case must parse to equal values.
    if (c.valid) {
        EXPECT_EQ(*g, IID_ICounter);
    }
}
INSTANTIATE_TEST_SUITE_P(Guid, GuidTextTable, ::testing::ValuesIn(kGuidTexts),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Guid, FormatsFieldsInTheOrderPythonsUuidDoes)
{
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(GuidToString(IID_IClassFactory), "{00000001-0000-0000-C000-000000000046}");

    // Neighbouring bytes differ, so a swapped field or byte order shows in the text.
    GUID const g = { 0x12345678, 0x9ABC, 0xDEF0, { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0 } };
    ASSERT_TRUE(vistrel::testing::HaveProgram("python3")) << "python3 is needed: scripts/setup installs it";
    std::string out;
    // Python takes the last eight bytes as 0x12, 0x34 and one 48-bit number. It prints lower case,
    // hence upper(), and ends the line, hence the "\n" in the comparison.
    ASSERT_EQ(vistrel::testing::RunProgram(
                  { "python3", "-c",
                      "import uuid; print('{%s}' % str(uuid.UUID(fields=(0x12345678, 0x9abc, "
                      "0xdef0, 0x12, 0x34, 0x56789abcdef0))).upper())" },
                  &out),
        0);
    EXPECT_EQ(GuidToString(g) + "\n", out);
    EXPECT_EQ(GuidFromString(GuidToString(g)), g);
}

TEST(TaskAllocator, ResizesKeepingContentsAndAcceptsNull)
{
    // Six bytes: five letters and the terminating zero, which EXPECT_STREQ needs after the move.
    char* block = static_cast<char*>(CoTaskMemAlloc(6));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "hello", 6);
    // Growing may move the block, so only the returned pointer is used from here on.
    block = static_cast<char*>(CoTaskMemRealloc(block, 64 * 1024));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "hello");
    EXPECT_EQ(CoTaskMemRealloc(block, 0), nullptr); // freed

    // A block of size zero is still a real pointer that has to be freed.
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    CoTaskMemFree(empty);
    void* fresh = CoTaskMemRealloc(nullptr, 16);
    EXPECT_NE(fresh, nullptr);
    CoTaskMemFree(fresh);
    CoTaskMemFree(nullptr);
}

struct ServerFailureCase {
    const char* name;
    const char* path;
    HRESULT expected;
};

void PrintTo(const ServerFailureCase& c, std::ostream* os) { *os << c.name; }
// libm loads but has no class-object entry point, which separates a missing file from a missing
// function.
const ServerFailureCase kServerFailures[] = {
    { "MissingLibrary", "/nonexistent/libvistrel-server.so", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) },
    { "LibraryWithoutEntryPoint", "libm.so.6", HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) },
};
class ServerFailureTable : public ::testing::TestWithParam<ServerFailureCase> { };

TEST_P(ServerFailureTable, FailsWithAClearResultAndNullOut)
{
    const ServerFailureCase& c = GetParam();
    void* object = reinterpret_cast<void*>(uintptr_t(0xBAD));
    EXPECT_EQ(CoCreateInstanceFromLibrary(c.path, CLSID_Counter, IID_ICounter, &object), c.expected);
    EXPECT_EQ(object, nullptr);
}
INSTANTIATE_TEST_SUITE_P(InProcServer, ServerFailureTable, ::testing::ValuesIn(kServerFailures),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InProcServer, CreatesThroughTheClassFactoryAndReleasesIt)
{
    // The null out pointer is reported even though this library would fail as well.
    EXPECT_EQ(CoCreateInstanceFromLibrary("libm.so.6", CLSID_Counter, IID_ICounter, nullptr), E_POINTER);

    void* object = nullptr;
    ASSERT_EQ(CoCreateInstanceFromEntry(GetCounterClassObject, CLSID_Counter, IID_ICounter, &object), S_OK);
    ComPtr<ICounter> counter;
    counter.Attach(static_cast<ICounter*>(object));
    EXPECT_EQ(counter->Next(), 1);
    EXPECT_EQ(g_liveCounters, 1);
    counter.Reset(); // the factory is gone already, so this was the last reference
    EXPECT_EQ(g_liveCounters, 0);

    object = reinterpret_cast<void*>(uintptr_t(0xBAD));
    // An interface id passed as the class id, so the entry function refuses it.
    EXPECT_EQ(CoCreateInstanceFromEntry(GetCounterClassObject, IID_INamed, IID_ICounter, &object),
        CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    // The factory itself would answer this id, but a Counter does not, so the result shows that
    // the id is asked of the created object. The object made for the attempt must be gone again.
    EXPECT_EQ(CoCreateInstanceFromEntry(GetCounterClassObject, CLSID_Counter, IID_IClassFactory, &object),
        E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(g_liveCounters, 0);
}
