#include "platform/linux/web_context.h"

#include "core/private_folder.h"
#include "platform/linux/software_gl.h"
#include "platform/linux/stored_data.h"

namespace folvento::platform::linux_gtk {

Result<GObjectPtr<WebKitWebContext>> createWebContext(const std::filesystem::path& userDataFolder) {
    const auto dataFolder = userDataFolder / "data";
    const auto cacheFolder = userDataFolder / "cache";
    FOLVENTO_TRY(makePrivateFolderTree(dataFolder));
    FOLVENTO_TRY(makePrivateFolderTree(cacheFolder));

    // Either variable opens a remote inspector whatever the settings say; the
    // web process inherits the environment when the context starts it.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    // Where GL is only emulated the view never composites, so WebKit's DMA-BUF
    // renderer is never used; checking for it sets up an EGL display with the
    // software driver and LLVM before the web process starts (about 90 ms of
    // the start). A user's own value stays.
    if (glRendersInSoftware()) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // Without a render node WebKit still asks an EGL display which device to
    // hand the web process, loading the software driver and LLVM into this
    // process for the answer "none" (about 20 MiB). A file that is no DRM
    // device gives the same answer without EGL.
    if (!hasRenderNode()) g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", FALSE);

    GObjectPtr<WebKitWebsiteDataManager> dataManager(webkit_website_data_manager_new(
        "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr));
    if (!dataManager) return fail("No se pudo crear el almacén de datos de la ventana.");
    // A user's http_proxy would otherwise catch the loopback address too.
    webkit_website_data_manager_set_network_proxy_settings(dataManager.get(), WEBKIT_NETWORK_PROXY_MODE_NO_PROXY,
                                                           nullptr);
    refuseCookies(dataManager.get());

    GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(dataManager.get()));
    if (!context) return fail("No se pudo crear el contexto del navegador.");
    // One local document at a time: the smallest memory caches, as a document viewer wants.
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The pages are Spanish: navigator.language, Intl's default and the date
    // fields' order follow this list, not the system's language.
    static const char* const languages[] = {"es-ES", "es", nullptr};
    webkit_web_context_set_preferred_languages(context.get(), languages);
    return context;
}

}  // namespace folvento::platform::linux_gtk
