// Any bytes as a PNG, Targa or JPEG file through the texture loader, then the
// mipmaps of whatever it returns. The first byte picks the extension, which
// decides the decoder and the Targa row flip and colour swap.

#include "Loaders/TextureLoader.h"
#include "tools/fuzz/ScratchFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Loaders::InitImageLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kExtensions[] = {".png", ".tga", ".jpg"};
    const std::string path = Fuzz::WriteScratch(kExtensions[data[0] % 3], data + 1, size - 1);
    Engine::Log log; // no outputs: the messages go nowhere
    std::unique_ptr<Engine::Texture> texture = Loaders::LoadTextureFile(path, log);
    if (texture)
        Loaders::BuildMipmaps(*texture, log);
    return 0;
}
