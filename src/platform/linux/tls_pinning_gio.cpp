// A GIO TLS backend for the web engine's network process: everything is the
// system backend's (connections, certificates, trust), except that a chain
// the system database verified for a server is then put to the program,
// which says whether its keys meet the pins for that host. The check runs in
// the handshake, so a refused chain ends the connection before any request
// is written on it. No answer from the program is a refusal.
#include <gio/gio.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/linux/engine_tls_protocol.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/unique_fd.h"

namespace {

namespace engine_tls = tavrin::platform::engine_tls;
using tavrin::platform::GObjectPtr;
using tavrin::platform::UniqueFd;

// Long enough for a busy program, short enough that a dead one does not
// hang the page for good.
constexpr int kAnswerTimeoutSeconds = 10;
// Issuers looked up past the chain the server sent, towards its root.
constexpr int kMaxChainLength = 16;

// The backend the system installed (the first by priority that is not ours
// nor GIO's stand-in); GIO's stand-in, which refuses all TLS, when there is
// none. Created once and kept.
GTlsBackend* RealBackend() {
  static GTlsBackend* const real = [] {
    GIOExtensionPoint* point = g_io_extension_point_lookup(G_TLS_BACKEND_EXTENSION_POINT_NAME);
    GIOExtension* chosen = nullptr;
    GIOExtension* standIn = nullptr;
    for (GList* item = point != nullptr ? g_io_extension_point_get_extensions(point) : nullptr;
         item != nullptr; item = item->next) {
      auto* extension = static_cast<GIOExtension*>(item->data);
      const char* name = g_io_extension_get_name(extension);
      if (std::strcmp(name, engine_tls::kBackendName) == 0) continue;
      if (std::strcmp(name, "dummy") == 0) {
        standIn = extension;
      } else if (chosen == nullptr) {
        chosen = extension;
      }
    }
    if (chosen == nullptr) chosen = standIn;
    if (chosen == nullptr) return static_cast<GTlsBackend*>(nullptr);
    return G_TLS_BACKEND(g_object_new(g_io_extension_get_type(chosen), nullptr));
  }();
  return real;
}

// The host and port the connection was made for.
struct Peer {
  std::string host;
  guint16 port = 0;
};

std::optional<Peer> PeerOf(GSocketConnectable* identity) {
  if (G_IS_NETWORK_ADDRESS(identity)) {
    auto* address = G_NETWORK_ADDRESS(identity);
    const char* host = g_network_address_get_hostname(address);
    if (host == nullptr) return std::nullopt;
    return Peer{host, g_network_address_get_port(address)};
  }
  if (G_IS_INET_SOCKET_ADDRESS(identity)) {
    auto* address = G_INET_SOCKET_ADDRESS(identity);
    g_autofree char* host = g_inet_address_to_string(g_inet_socket_address_get_address(address));
    return Peer{host, g_inet_socket_address_get_port(address)};
  }
  return std::nullopt;
}

std::string PinOf(GTlsCertificate* certificate) {
  GByteArray* der = nullptr;
  g_object_get(certificate, "certificate", &der, nullptr);
  if (der == nullptr) return {};
  std::string pin = tavrin::platform::SpkiPinOfCertificate(
      std::string_view(reinterpret_cast<const char*>(der->data), der->len));
  g_byte_array_unref(der);
  return pin;
}

// The chain as sent, completed with the trusted issuers the database holds:
// a pin may name the root, which servers need not send.
std::vector<std::string> ChainPins(GTlsDatabase* database, GTlsCertificate* chain,
                                   GTlsInteraction* interaction, GCancellable* cancellable) {
  std::vector<std::string> pins;
  GObjectPtr<GTlsCertificate> certificate(G_TLS_CERTIFICATE(g_object_ref(chain)));
  for (int i = 0; certificate && i < kMaxChainLength; ++i) {
    if (std::string pin = PinOf(certificate.get()); !pin.empty()) pins.push_back(std::move(pin));
    GObjectPtr<GTlsCertificate> next;
    if (GTlsCertificate* issuer = g_tls_certificate_get_issuer(certificate.get())) {
      next.reset(G_TLS_CERTIFICATE(g_object_ref(issuer)));
    } else {
      next.reset(g_tls_database_lookup_certificate_issuer(database, certificate.get(), interaction,
                                                          G_TLS_DATABASE_LOOKUP_NONE, cancellable,
                                                          nullptr));
      if (next && g_tls_certificate_is_same(next.get(), certificate.get())) next.reset();
    }
    certificate = std::move(next);
  }
  return pins;
}

// Whether the program answers that the chain passes. Every failure on the
// way is a no.
bool ProgramPasses(const std::string& question) {
  const char* path = std::getenv(engine_tls::kSocketVariable);
  sockaddr_un address{};
  if (path == nullptr || std::strlen(path) >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  const UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  const timeval limit = {kAnswerTimeoutSeconds, 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return false;
  }
  std::string_view rest = question;
  while (!rest.empty()) {
    const ssize_t sent = send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  std::string answer;
  char buffer[64];
  while (answer.size() < sizeof buffer && answer.find('\n') == std::string::npos) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer == std::string(engine_tls::kPasses) + "\n";
}

}  // namespace

// --- The database: the system's, with the pin question after its verdict ----

struct TavrinPinsDatabase {
  GTlsDatabase parent;
  GTlsDatabase* real;
};
struct TavrinPinsDatabaseClass {
  GTlsDatabaseClass parent_class;
};

G_DEFINE_DYNAMIC_TYPE(TavrinPinsDatabase, tavrin_pins_database, G_TYPE_TLS_DATABASE)

namespace {

TavrinPinsDatabase* AsPinsDatabase(GTlsDatabase* database) {
  return G_TYPE_CHECK_INSTANCE_CAST(database, tavrin_pins_database_get_type(), TavrinPinsDatabase);
}

GTlsCertificateFlags VerifyChain(GTlsDatabase* self, GTlsCertificate* chain, const gchar* purpose,
                                 GSocketConnectable* identity, GTlsInteraction* interaction,
                                 GTlsDatabaseVerifyFlags flags, GCancellable* cancellable,
                                 GError** error) {
  GTlsDatabase* real = AsPinsDatabase(self)->real;
  if (real == nullptr) return G_TLS_CERTIFICATE_GENERIC_ERROR;
  // Untrusted, expired, another name: the system's own answer, unchanged.
  const GTlsCertificateFlags verdict = g_tls_database_verify_chain(
      real, chain, purpose, identity, interaction, flags, cancellable, error);
  if (verdict != 0 || (error != nullptr && *error != nullptr)) return verdict;
  if (std::strcmp(purpose, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER) != 0) return verdict;
  try {
    const std::optional<Peer> peer = identity != nullptr ? PeerOf(identity) : std::nullopt;
    if (!peer) return G_TLS_CERTIFICATE_GENERIC_ERROR;
    const std::optional<std::string> question = engine_tls::FormatQuestion(
        {peer->host, peer->port, ChainPins(real, chain, interaction, cancellable)});
    if (!question || !ProgramPasses(*question)) return G_TLS_CERTIFICATE_GENERIC_ERROR;
    return verdict;
  } catch (...) {
    return G_TLS_CERTIFICATE_GENERIC_ERROR;
  }
}

gchar* CreateHandle(GTlsDatabase* self, GTlsCertificate* certificate) {
  return g_tls_database_create_certificate_handle(AsPinsDatabase(self)->real, certificate);
}

GTlsCertificate* LookupForHandle(GTlsDatabase* self, const gchar* handle,
                                 GTlsInteraction* interaction, GTlsDatabaseLookupFlags flags,
                                 GCancellable* cancellable, GError** error) {
  return g_tls_database_lookup_certificate_for_handle(AsPinsDatabase(self)->real, handle,
                                                      interaction, flags, cancellable, error);
}

GTlsCertificate* LookupIssuer(GTlsDatabase* self, GTlsCertificate* certificate,
                              GTlsInteraction* interaction, GTlsDatabaseLookupFlags flags,
                              GCancellable* cancellable, GError** error) {
  return g_tls_database_lookup_certificate_issuer(AsPinsDatabase(self)->real, certificate,
                                                  interaction, flags, cancellable, error);
}

GList* LookupIssuedBy(GTlsDatabase* self, GByteArray* issuer, GTlsInteraction* interaction,
                      GTlsDatabaseLookupFlags flags, GCancellable* cancellable, GError** error) {
  return g_tls_database_lookup_certificates_issued_by(AsPinsDatabase(self)->real, issuer,
                                                      interaction, flags, cancellable, error);
}

}  // namespace

// Made inside g_tls_backend_get_default_database, which holds GIO's lock of
// the default database: the real one is asked through its interface, not
// through that call again, which would wait on the same lock for good.
static void tavrin_pins_database_init(TavrinPinsDatabase* self) {
  GTlsBackend* real = RealBackend();
  auto* iface = real != nullptr ? G_TLS_BACKEND_GET_INTERFACE(real) : nullptr;
  self->real = iface != nullptr && iface->get_default_database != nullptr
                   ? iface->get_default_database(real)
                   : nullptr;
}

static void tavrin_pins_database_finalize(GObject* object) {
  g_clear_object(&AsPinsDatabase(G_TLS_DATABASE(object))->real);
  G_OBJECT_CLASS(tavrin_pins_database_parent_class)->finalize(object);
}

static void tavrin_pins_database_class_init(TavrinPinsDatabaseClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = tavrin_pins_database_finalize;
  GTlsDatabaseClass* database = G_TLS_DATABASE_CLASS(klass);
  database->verify_chain = VerifyChain;
  database->create_certificate_handle = CreateHandle;
  database->lookup_certificate_for_handle = LookupForHandle;
  database->lookup_certificate_issuer = LookupIssuer;
  database->lookup_certificates_issued_by = LookupIssuedBy;
}

static void tavrin_pins_database_class_finalize(TavrinPinsDatabaseClass* /*klass*/) {}

// --- The backend: the system's, with our database as the default ----------

struct TavrinPinsBackend {
  GObject parent;
};
struct TavrinPinsBackendClass {
  GObjectClass parent_class;
};

static void tavrin_pins_backend_interface_init(GTlsBackendInterface* iface);

G_DEFINE_DYNAMIC_TYPE_EXTENDED(TavrinPinsBackend, tavrin_pins_backend, G_TYPE_OBJECT, 0,
                               G_IMPLEMENT_INTERFACE_DYNAMIC(G_TYPE_TLS_BACKEND,
                                                             tavrin_pins_backend_interface_init))

namespace {

// Every connection takes this one: the engine's session asks the backend for
// its default database.
GTlsDatabase* DefaultDatabase(GTlsBackend* /*self*/) {
  static GTlsDatabase* const database =
      G_TLS_DATABASE(g_object_new(tavrin_pins_database_get_type(), nullptr));
  return G_TLS_DATABASE(g_object_ref(database));
}

gboolean SupportsTls(GTlsBackend* /*self*/) {
  return RealBackend() != nullptr && g_tls_backend_supports_tls(RealBackend());
}
gboolean SupportsDtls(GTlsBackend* /*self*/) {
  return RealBackend() != nullptr && g_tls_backend_supports_dtls(RealBackend());
}

// The real backend's type for each kind, G_TYPE_INVALID without one.
template <GType (*Get)(GTlsBackend*)>
GType RealType() {
  return RealBackend() != nullptr ? Get(RealBackend()) : G_TYPE_INVALID;
}

}  // namespace

static void tavrin_pins_backend_init(TavrinPinsBackend* /*self*/) {}
static void tavrin_pins_backend_class_init(TavrinPinsBackendClass* /*klass*/) {}
static void tavrin_pins_backend_class_finalize(TavrinPinsBackendClass* /*klass*/) {}

static void tavrin_pins_backend_interface_init(GTlsBackendInterface* iface) {
  iface->supports_tls = SupportsTls;
  iface->supports_dtls = SupportsDtls;
  iface->get_certificate_type = RealType<g_tls_backend_get_certificate_type>;
  iface->get_client_connection_type = RealType<g_tls_backend_get_client_connection_type>;
  iface->get_server_connection_type = RealType<g_tls_backend_get_server_connection_type>;
  iface->get_file_database_type = RealType<g_tls_backend_get_file_database_type>;
  iface->get_dtls_client_connection_type = RealType<g_tls_backend_get_dtls_client_connection_type>;
  iface->get_dtls_server_connection_type = RealType<g_tls_backend_get_dtls_server_connection_type>;
  iface->get_default_database = DefaultDatabase;
}

extern "C" {

G_MODULE_EXPORT void g_io_module_load(GIOModule* module) {
  // Kept loaded: the types and the objects made from them live as long as
  // the process.
  static bool kept = false;
  if (!kept) {
    g_type_module_use(G_TYPE_MODULE(module));
    kept = true;
  }
  tavrin_pins_database_register_type(G_TYPE_MODULE(module));
  tavrin_pins_backend_register_type(G_TYPE_MODULE(module));
  // Below the system's backend: chosen only by name (GIO_USE_TLS).
  g_io_extension_point_implement(G_TLS_BACKEND_EXTENSION_POINT_NAME, tavrin_pins_backend_get_type(),
                                 engine_tls::kBackendName, -50);
}

G_MODULE_EXPORT void g_io_module_unload(GIOModule* /*module*/) {}

G_MODULE_EXPORT char** g_io_module_query() {
  return g_strsplit(G_TLS_BACKEND_EXTENSION_POINT_NAME, "!", -1);
}

}  // extern "C"
