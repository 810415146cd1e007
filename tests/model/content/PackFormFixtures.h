/*
 * Supplies the photo client tests with PNG pictures in memory or on disk, photo entries as JSON
 * text, and a loopback server that plays the photo service. A client gets its addresses and key
 * from settings() and asks for a photo list; the picture addresses in that list point back to the
 * same server, so both steps end in answer().
 */
#pragma once

#include "support/TestHttpServer.h"
#include "model/content/UnsplashClient.h"

#include <juce_graphics/juce_graphics.h>

namespace pack_form_test
{
inline juce::MemoryBlock pngBytes (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::File writePng (const juce::File& file, int width, int height, juce::Colour colour)
{
    // The folder has to exist before the write, since replaceWithData does not create missing
    // parents.
    file.getParentDirectory().createDirectory();
    const auto bytes = pngBytes (width, height, colour);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

/** One element of the service's answer; an empty value leaves its field out. */
inline juce::String photoJson (const juce::String& name, const juce::String& raw, const juce::String& photoPage = "https://photos.example/p",
                               const juce::String& userPage = "https://photos.example/@u")
{
    // DynamicObject is reference counted: each var made from a raw pointer below shares ownership,
    // so nothing here is deleted by hand.
    auto* user = new juce::DynamicObject();
    user->setProperty ("name", name);
    auto* userLinks = new juce::DynamicObject();
    userLinks->setProperty ("html", userPage);
    user->setProperty ("links", juce::var (userLinks));
    auto* urls = new juce::DynamicObject();
    urls->setProperty ("raw", raw);
    auto* links = new juce::DynamicObject();
    links->setProperty ("download_location", "https://api.photos.example/download");
    // Only this field is dropped when empty; an empty name is still written, as an empty string.
    if (photoPage.isNotEmpty())
        links->setProperty ("html", photoPage);
    auto* photo = new juce::DynamicObject();
    photo->setProperty ("user", juce::var (user));
    photo->setProperty ("urls", juce::var (urls));
    photo->setProperty ("links", juce::var (links));
    return juce::JSON::toString (juce::var (photo), true);
}

/** A loopback photo service: "/photos/random" answers with count photos named P0.., whose
    pictures "/img/<n>" are 200 by 200 PNGs (photo 1 is no picture at all). */
struct PhotoService
{
    explicit PhotoService (int countToServe = 30) : count (countToServe) {}

    quarn_test::TestHttpServer::Reply answer (const quarn_test::TestHttpServer::Request& request) const
    {
        quarn_test::TestHttpServer::Reply reply;
        if (request.path == "/photos/random")
        {
            juce::StringArray photos;
            for (int i = 0; i < count; ++i)
                photos.add (photoJson ("P" + juce::String (i), server->getBaseAddress() + "img/" + juce::String (i)));
            reply.body = "[" + photos.joinIntoString (",") + "]";
        }
        else if (request.path == "/img/1")
        {
            // This exact match has to come before the prefix test below, which would answer with a
            // PNG. "/img/10" is not equal to it and still gets a picture.
            reply.body = "not a picture";
        }
        else if (request.path.startsWith ("/img/"))
        {
            // The photo number sets the hue, e.g. "/img/15" gives 15 / 30 = 0.5.
            reply.bytes = pngBytes (200, 200, juce::Colour::fromHSV ((float) request.path.getTrailingIntValue() / 30.0f, 0.7f, 0.8f, 1.0f));
        }
        else
        {
            reply.status = 404;
        }
        return reply;
    }

    model::PhotoServiceSettings settings (const juce::String& key = "k3yK3yK3y") const
    {
        return { server->getBaseAddress().trimCharactersAtEnd ("/"), "https://unsplash.example", key };
    }

    int count;
    // The handler captures this, so the object must stay where it was built. count is declared
    // first and is therefore set before a request can read it.
    std::unique_ptr<quarn_test::TestHttpServer> server =
        std::make_unique<quarn_test::TestHttpServer> ([this] (const auto& request) { return answer (request); });
};

inline juce::StringPairArray formImageParameters()
{
    juce::StringPairArray parameters;
    parameters.set ("fit", "crop");
    parameters.set ("w", "200");
    parameters.set ("h", "200");
    return parameters;
}
} // namespace pack_form_test
