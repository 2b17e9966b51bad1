// The bare engine's side of the benchmark: every frame gets "RawCall", which
// sends its first argument straight to the view as a user message.
#include <webkit2/webkit-web-extension.h>

namespace {
WebKitWebExtension* g_extension = nullptr;

JSCValue* OnRawCall(GPtrArray* args, gpointer data) {
    guint64 pageId = GPOINTER_TO_SIZE(data);
    JSCContext* context = jsc_context_get_current();
    WebKitWebPage* page = webkit_web_extension_get_page(g_extension, pageId);
    char* text = args != nullptr && args->len > 0
                     ? jsc_value_to_string(static_cast<JSCValue*>(args->pdata[0]))
                     : g_strdup("");
    if (page != nullptr) {
        webkit_web_page_send_message_to_view(
            page, webkit_user_message_new("RawCall", g_variant_new_string(text)), nullptr, nullptr, nullptr);
    }
    g_free(text);
    return jsc_value_new_undefined(context);
}

void OnCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* global = jsc_context_get_global_object(context);
    JSCValue* function = jsc_value_new_function_variadic(context, "RawCall", G_CALLBACK(OnRawCall),
                                                         GSIZE_TO_POINTER(webkit_web_page_get_id(page)),
                                                         nullptr, JSC_TYPE_VALUE);
    jsc_value_object_set_property(global, "RawCall", function);
    g_object_unref(function);
    g_object_unref(global);
    g_object_unref(context);
}
}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_extension = extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnCleared),
                     nullptr);
}
