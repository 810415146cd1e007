#include "FaultReport.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include <string_view>

#if JUCE_LINUX
 #include <cxxabi.h>
 #include <elf.h>
 #include <execinfo.h>
 #include <fcntl.h>
 #include <link.h>
 #include <sys/mman.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

namespace platform
{
namespace
{
#if JUCE_LINUX
// Everything a signal handler calls here is safe in one: write, open, read, syscall and the C
// library's frame walk, which was loaded at installation.
void writeText (const char* text)
{
    auto length = std::strlen (text);
    while (length > 0)
    {
        const auto written = ::write (STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t> (written);
    }
}

void writeNumber (long value)
{
    char digits[24];
    auto* end = digits + sizeof (digits) - 1;
    *end = '\0';
    auto* start = end;
    const auto negative = value < 0;
    auto rest = negative ? -static_cast<unsigned long> (value) : static_cast<unsigned long> (value);
    do
    {
        *--start = static_cast<char> ('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--start = '-';
    writeText (start);
}

void writeStack()
{
    void* frames[128];
    const auto count = ::backtrace (frames, static_cast<int> (std::size (frames)));
    ::backtrace_symbols_fd (frames, count, STDERR_FILENO);
    writeText (FaultReport::endMarker);
    writeText ("\n");
}

/** The thread's name as the system has it ("Quarn" for the message thread). */
void writeThreadName (long threadId)
{
    char path[64] = "/proc/self/task/";
    char number[24];
    auto* end = number + sizeof (number) - 1;
    *end = '\0';
    auto* start = end;
    do
    {
        *--start = static_cast<char> ('0' + threadId % 10);
        threadId /= 10;
    } while (threadId > 0);
    std::strcat (path, start);
    std::strcat (path, "/comm");

    char name[32] = {};
    const auto file = ::open (path, O_RDONLY);
    if (file < 0)
        return;
    const auto length = ::read (file, name, sizeof (name) - 1);
    ::close (file);
    for (ssize_t i = 0; i < length; ++i)
        if (name[i] == '\n')
            name[i] = '\0';
    writeText (name);
}

constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

void onFatalSignal (int signal, siginfo_t*, void*)
{
    const auto threadId = static_cast<long> (::syscall (SYS_gettid));
    writeText (FaultReport::crashMarker);
    writeNumber (signal);
    writeText (" (SIG");
    if (const auto* name = ::sigabbrev_np (signal))
        writeText (name);
    writeText (") in thread ");
    writeNumber (threadId);
    writeText (" \"");
    writeThreadName (threadId);
    writeText ("\"; its stack:\n");
    writeStack();

    // The handler was reset to the default on entry: the program still ends by this signal, with
    // the status and core a crash has (a fault repeats its instruction; a raised signal comes again).
    ::raise (signal);
}

void installCrashHandler()
{
   #if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
    // The first frame walk loads the unwinder, which a signal handler must not do.
    void* frame[1];
    ::backtrace (frame, 1);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset (&action.sa_mask);
    for (const auto signal : fatalSignals)
        ::sigaction (signal, &action, nullptr);
   #endif
}

/** The load address of the program's own file: where its symbols' addresses start. */
int findProgramBias (dl_phdr_info* info, size_t, void* bias)
{
    *static_cast<ElfW (Addr)*> (bias) = info->dlpi_addr;
    return 1; // the first object listed is the program
}

/** Names every class whose framework leak counter still counts objects. The counters are the
    local statics "juce::LeakedObjectDetector<C>::getCounter()::counter", found by name in the
    program's symbol table; each holds its count first. Run at exit, after the framework has shut
    down, every object still counted there was leaked. */
void writeLeakedClasses()
{
    const auto file = ::open ("/proc/self/exe", O_RDONLY);
    if (file < 0)
        return;

    struct stat status {};
    void* mapped = ::fstat (file, &status) == 0 ? ::mmap (nullptr, static_cast<size_t> (status.st_size), PROT_READ, MAP_PRIVATE, file, 0)
                                                : MAP_FAILED;
    ::close (file);
    if (mapped == MAP_FAILED)
        return;

    ElfW (Addr) bias = 0;
    ::dl_iterate_phdr (findProgramBias, &bias);

    const auto* bytes = static_cast<const char*> (mapped);
    const auto& header = *reinterpret_cast<const ElfW (Ehdr)*> (bytes);
    const auto* sections = reinterpret_cast<const ElfW (Shdr)*> (bytes + header.e_shoff);
    constexpr std::string_view prefix = "_ZZN4juce20LeakedObjectDetectorI", suffix = "E10getCounterEvE7counter";
    for (int i = 0; i < header.e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_SYMTAB)
            continue;

        const auto* symbols = reinterpret_cast<const ElfW (Sym)*> (bytes + sections[i].sh_offset);
        const auto* names = bytes + sections[sections[i].sh_link].sh_offset;
        for (size_t s = 0; s < sections[i].sh_size / sizeof (ElfW (Sym)); ++s)
        {
            const std::string_view name (names + symbols[s].st_name);
            if (ELF64_ST_TYPE (symbols[s].st_info) != STT_OBJECT || ! name.starts_with (prefix) || ! name.ends_with (suffix))
                continue;

            const auto count = *reinterpret_cast<const volatile int*> (bias + symbols[s].st_value);
            if (count <= 0)
                continue;

            int demangled = -1;
            auto* readable = abi::__cxa_demangle (name.data(), nullptr, nullptr, &demangled);
            const auto className = juce::String (demangled == 0 ? readable : name.data())
                                       .fromFirstOccurrenceOf ("LeakedObjectDetector<", false, false)
                                       .upToLastOccurrenceOf (">::getCounter()", false, false);
            std::free (readable);
            std::cerr << "*** Leaked objects detected: " << count << " instance(s) of class " << className << std::endl;
        }
    }
    ::munmap (mapped, static_cast<size_t> (status.st_size));
}

/** Writes messages as the framework does without a logger, and after an assertion's message the
    stack that failed it. A leak fails in its counter's destructor at exit, whose stack (a call
    from the C library's exit) tells nothing: the leaked classes are named instead, once. */
class AssertionStackLogger final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (! message.startsWith ("JUCE Assertion failure"))
            return;

        if (message.contains ("juce_LeakedObjectDetector.h") && juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        {
            if (! leaksWritten.exchange (true))
                writeLeakedClasses();
            return;
        }

        writeText (FaultReport::assertionStackMarker);
        writeText ("\n");
        writeStack();
    }

private:
    std::atomic<bool> leaksWritten { false };
};

/** In static storage and never destroyed: the leak detectors report from their own destructors
    at exit, in an order that no object of ours could be sure to outlive. */
alignas (AssertionStackLogger) unsigned char loggerStorage[sizeof (AssertionStackLogger)];
#endif
} // namespace

void FaultReport::installWhenAsked (bool handleCrashes)
{
#if JUCE_LINUX
    static std::atomic<bool> installed { false };
    const auto* asked = std::getenv (environmentVariable);
    if (asked == nullptr || std::strcmp (asked, "1") != 0 || installed.exchange (true))
        return;

    if (handleCrashes)
        installCrashHandler();
    juce::Logger::setCurrentLogger (new (loggerStorage) AssertionStackLogger());
#endif
}
} // namespace platform
