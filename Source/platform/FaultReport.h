#pragma once

namespace platform
{
/** What a program driven by the end-to-end tests says about its own faults, so that a failed run
    names where it happened: a crash writes the crashing thread's stack to standard error before
    the program ends by its signal, every framework assertion writes the stack it failed on after
    its message, and a leak that the framework's detector finds at exit writes the leaked classes'
    names ("*** Leaked objects detected: ..."). The frames are
    written as the C library names them, the program's own as offsets into its file, which the
    tests turn into functions and lines with the program's debug information.

    Nothing happens unless the environment variable names it: a user's program keeps the system's
    own handling. The sanitizers' builds keep their own crash reports. */
class FaultReport final
{
public:
    static constexpr const char* environmentVariable = "QUARN_FAULT_REPORT";

    /** Installs the report when the environment variable is set to 1; once per process. A
        library that a host may unload (a plug-in) asks for no crash handler: the handler would go
        with it, and the host's signals are the host's. */
    static void installWhenAsked (bool handleCrashes = true);

    /** The line written before a crashing thread's stack; it names the signal and the thread. */
    static constexpr const char* crashMarker = "*** fatal signal ";
    /** The line written before the stack of a failed assertion. */
    static constexpr const char* assertionStackMarker = "*** stack of the assertion above:";
    /** The line that ends either stack. */
    static constexpr const char* endMarker = "*** end of stack";
};
} // namespace platform
