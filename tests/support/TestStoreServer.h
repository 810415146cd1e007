#pragma once

#include "TestHttpServer.h"

#include <map>
#include <optional>

namespace quarn_test
{
/** The maker's store on a TestHttpServer: the expansion listing, asset and download addresses
    (answered only with a bearer token) and the files behind them (answered without one). While
    alive it is the web service's base address. */
class TestStoreServer
{
public:
    TestStoreServer();
    ~TestStoreServer();

    /** Adds or replaces an expansion: its listing record, and its package served under the
        record's "contentData" key at /files/{packageName}. Returns the record. */
    juce::var addExpansion (const juce::String& id, int version, const juce::MemoryBlock& package,
                            const juce::String& packageName, const juce::String& thumbnailFile = {});
    void removeExpansion (const juce::String& id);

    /** Serves bytes at /files/{path}. */
    void setFile (const juce::String& path, const juce::MemoryBlock& bytes);

    /** The listing's text; by default the records added, as a JSON array. */
    void setListingText (std::optional<juce::String> text);

    /** Answers the download request for a content key with this address instead. */
    void setDownloadAddress (const juce::String& key, const juce::String& address);

    /** Answers matching requests itself before the store does (delays, failures, hostile answers). */
    void setOverride (std::function<std::optional<TestHttpServer::Reply> (const TestHttpServer::Request&)> handler);

    /** Changes the listing record of an expansion. */
    void editRecord (const juce::String& id, const std::function<void (juce::DynamicObject&)>& edit);
    int countRequests (const juce::String& path) const;
    juce::String fileAddress (const juce::String& path) const { return server.getBaseAddress() + "files/" + path; }

    static constexpr const char* token = "store-token";

private:
    TestHttpServer::Reply answer (const TestHttpServer::Request& request);

    mutable std::mutex lock;
    std::vector<std::pair<juce::String, juce::var>> records;
    std::map<juce::String, juce::MemoryBlock> files;
    std::map<juce::String, juce::String> downloadAddresses;
    std::optional<juce::String> listingText;
    std::function<std::optional<TestHttpServer::Reply> (const TestHttpServer::Request&)> overrideHandler;
    juce::String previousBaseAddress;

public:
    TestHttpServer server;
};

/** A small PNG image's bytes. */
juce::MemoryBlock makePngBytes();
} // namespace quarn_test
