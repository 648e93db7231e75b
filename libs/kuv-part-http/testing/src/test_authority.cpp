#include <kuv/part-http/testing/test_authority.hpp>

#include <kuv/part-http/curl_transport.hpp>
#include <kuv/part-http/transport_config.hpp>
#include <kuv/testing/child_process.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace kuv::http::testing {
namespace {

bool run_command(std::vector<std::string> arguments) {
    return kuv::testing::ChildProcess::run(std::move(arguments)).status == 0;
}

class TrustingFactory final : public TransportFactory {
public:
    explicit TrustingFactory(std::filesystem::path ca_file) : m_ca_file(std::move(ca_file)) {}
    std::shared_ptr<Transport> make(const TransportConfig& config) override {
        auto trusting = config;
        trusting.ca_file = m_ca_file;
        return CurlTransport::create(trusting);
    }

private:
    std::filesystem::path m_ca_file;
};

}  // namespace

TestAuthority::TestAuthority() {
    const auto file = [&](const char* name) { return (m_dir.path() / name).string(); };
    std::ofstream(file("server.ext")) << "subjectAltName=IP:127.0.0.1\n";
    const std::vector<std::string> key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    const auto with_key = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), key.begin(), key.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    m_made = run_command(with_key({"openssl", "req", "-x509"},
                                  {"-keyout", file("ca.key"), "-out", file("ca.pem"), "-days", "2", "-subj",
                                   "/CN=Kuv Test Authority"})) &&
             run_command(with_key({"openssl", "req"},
                                  {"-keyout", file("server.key"), "-out", file("server.csr"), "-subj", "/CN=127.0.0.1"})) &&
             run_command({"openssl", "x509", "-req", "-in", file("server.csr"), "-CA", file("ca.pem"), "-CAkey",
                          file("ca.key"), "-CAcreateserial", "-out", file("server.pem"), "-days", "2", "-extfile",
                          file("server.ext")});
}

void trust_authority(TransferRegistry& registry, const TestAuthority& authority) {
    registry.set_factory(std::make_shared<TrustingFactory>(authority.ca_file()));
}

}  // namespace kuv::http::testing
