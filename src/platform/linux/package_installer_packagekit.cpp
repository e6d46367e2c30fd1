// The engine's distribution package, installed through the desktop's
// software installer (PackageKit's session service on the session bus), or
// with apt-get in a terminal.
#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/linux/gobject_ptr.h"
#include "platform/package_installer.h"

namespace tavrin::platform {

namespace {

// The bus name and object path shared by the availability check and both install calls.
constexpr char kService[] = "org.freedesktop.PackageKit";
constexpr char kObject[] = "/org/freedesktop/PackageKit";
// The installer asks the user itself, with its own defaults.
constexpr char kInteraction[] = "";
// Sent as the desktop id argument of Modify2; the older Modify call has no such argument.
constexpr char kDesktopId[] = "corvela.desktop";
// The package that installs the engine with its helper programs.
constexpr char kEnginePackage[] = "libwebkit2gtk-4.1-0";

// Errors meaning no process owns the service name and none can be started for it. These become
// kUnavailable rather than kIo.
bool IsNoInstaller(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND);
}

// Errors meaning the service answered but lacks the interface, method or object. CallInstall falls
// back to Modify on these, and a failure after the fallback still counts as unavailable.
bool IsNoSuchMethod(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

// g_variant_builder_end returns a floating variant, which the '@as' in g_variant_new consumes, so
// callers pass it straight in.
GVariant* PackageNames(const std::vector<std::string>& packages) {
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE_STRING_ARRAY);
  for (const std::string& name : packages) g_variant_builder_add(&names, "s", name.c_str());
  return g_variant_builder_end(&names);
}

// Modify2 first; installers that only know the older Modify get that.
GVariant* CallInstall(GDBusConnection* bus, const std::vector<std::string>& packages,
                      GError** error) {
  // An empty a{sv} fills Modify2's platform data argument.
  GVariantBuilder platform_data;
  g_variant_builder_init(&platform_data, G_VARIANT_TYPE_VARDICT);
  // G_MAXINT means no timeout. The call blocks while the user works through the installer.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kService, kObject, "org.freedesktop.PackageKit.Modify2", "InstallPackageNames",
      g_variant_new("(@asss@a{sv})", PackageNames(packages), kInteraction, kDesktopId,
                    g_variant_builder_end(&platform_data)),
      nullptr, G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, error);
  // error must be non-null here, since it is read after a failed call. Only a missing Modify2
  // leads to the second call, and the first error is cleared so the second can set it.
  if (reply != nullptr || !IsNoSuchMethod(*error)) return reply;
  g_clear_error(error);
  // The older interface takes a transaction flags word (0 here) before the names, and no desktop
  // id.
  return g_dbus_connection_call_sync(
      bus, kService, kObject, "org.freedesktop.PackageKit.Modify", "InstallPackageNames",
      g_variant_new("(u@ass)", 0u, PackageNames(packages), kInteraction), nullptr,
      G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, error);
}

// The session bus, or null (and the error) when there is none.
GDBusConnection* SessionBus(GError** error) {
  return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error);
}

// Asks the bus daemon itself, with no error out and the default timeout. A true result means
// *reply holds a reference the caller must unref.
bool BusSays(GDBusConnection* bus, const char* method, GVariant* arguments,
             const GVariantType* replyType, GVariant** reply) {
  *reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, arguments, replyType,
                                       G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  return *reply != nullptr;
}

}  // namespace

// Available when the service has an owner now or, failing that, when the bus lists it as
// activatable on demand. A failed query counts as not available.
bool EngineInstallerAvailable() {
  const GObjectPtr<GDBusConnection> bus(SessionBus(nullptr));
  if (!bus) return false;
  bool available = false;
  GVariant* reply = nullptr;
  if (BusSays(bus.get(), "NameHasOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"),
              &reply)) {
    g_variant_get(reply, "(b)", &available);
    g_variant_unref(reply);
  }
  if (!available &&
      BusSays(bus.get(), "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), &reply)) {
    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &names);
    // '&s' borrows each string from the reply, so it is valid only until reply is unref'd. The
    // loop stops at the first match.
    while (!available && g_variant_iter_next(names, "&s", &name)) {
      available = g_strcmp0(name, kService) == 0;
    }
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  return available;
}

Result<void> InstallEngineThroughInstaller() {
  GError* error = nullptr;
  const GObjectPtr<GDBusConnection> bus(SessionBus(&error));
  if (!bus) {
    Error failure = MakeError(ErrorCode::kUnavailable, std::string("no session bus: ") +
                                                           (error ? error->message : "unknown"));
    g_clear_error(&error);
    return failure;
  }
  GVariant* reply = CallInstall(bus.get(), {kEnginePackage}, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    return Ok();
  }
  // A missing installer and an installer without either interface are both kUnavailable; any other
  // failure is kIo.
  const ErrorCode code =
      IsNoInstaller(error) || IsNoSuchMethod(error) ? ErrorCode::kUnavailable : ErrorCode::kIo;
  // Removes the remote D-Bus error name prefix, so the message carries only the service's own
  // text.
  g_dbus_error_strip_remote_error(error);
  Error failure = MakeError(code, std::string("package installer: ") + error->message);
  g_error_free(error);
  return failure;
}

// Text for the user to run by hand; nothing here runs it.
std::string EngineInstallCommand() {
  return std::string("sudo apt-get install ") + kEnginePackage;
}

}  // namespace tavrin::platform
