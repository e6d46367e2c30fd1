// A web-process extension that loads but never puts the page rules in force:
// built silent (it never answers the host) or refusing (it answers that it
// could not take its start data).
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include "platform/linux/web_extension_protocol.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, GVariant* /*userData*/) {
#if TAVRIN_STAND_IN_REFUSES
  webkit_web_extension_send_message_to_context(
      extension,
      webkit_user_message_new(tavrin::platform::web_extension::kReadyMessage,
                              g_variant_new("(ub)", static_cast<guint32>(getpid()), FALSE)),
      nullptr, nullptr, nullptr);
#else
  (void)extension;
#endif
}
