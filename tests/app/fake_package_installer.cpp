// A desktop package installer for tests, on the session bus it is started
// on: it takes the name org.freedesktop.PackageKit and answers
// Modify2.InstallPackageNames by appending the package names (one line) to
// the record file and then creating <installs> as an executable file, as an
// installation that brings the missing file would. With --fail it refuses
// every request instead.
//   fake_package_installer <record file> <installs> [--fail]
// Prints "ready" once it owns the name.
#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr char kInterface[] = R"(
<node>
  <interface name="org.freedesktop.PackageKit.Modify2">
    <method name="InstallPackageNames">
      <arg type="as" name="package_names" direction="in"/>
      <arg type="s" name="interaction" direction="in"/>
      <arg type="s" name="desktop_id" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
</node>)";

struct Settings {
  std::string record;
  std::string installs;
  bool fail = false;
};

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  const auto* settings = static_cast<const Settings*>(data);
  if (std::strcmp(method, "InstallPackageNames") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  GVariantIter* names = nullptr;
  const gchar* interaction = nullptr;
  const gchar* desktop_id = nullptr;
  g_variant_get(parameters, "(as&s&s@a{sv})", &names, &interaction, &desktop_id, nullptr);
  std::string line;
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name))
    line += (line.empty() ? "" : " ") + std::string(name);
  g_variant_iter_free(names);
  std::ofstream(settings->record, std::ios::app) << line << " desktop_id=" << desktop_id << "\n";
  if (settings->fail) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.PackageKit.Modify2.Failed", "no package source reachable");
    return;
  }
  std::ofstream(settings->installs) << "#!/bin/sh\n";
  chmod(settings->installs.c_str(), 0755);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVtable = {OnCall, nullptr, nullptr, {}};

void OnBus(GDBusConnection* bus, const gchar*, gpointer data) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_dbus_connection_register_object(bus, "/org/freedesktop/PackageKit", node->interfaces[0],
                                    &kVtable, data, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void OnName(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void OnNameLost(GDBusConnection*, const gchar*, gpointer) {
  std::fprintf(stderr, "fake_package_installer: name not owned\n");
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fake_package_installer <record file> <installs> [--fail]\n");
    return 2;
  }
  Settings settings{argv[1], argv[2], argc > 3 && std::strcmp(argv[3], "--fail") == 0};
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.PackageKit", G_BUS_NAME_OWNER_FLAGS_NONE,
                 OnBus, OnName, OnNameLost, &settings, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 0;
}
