// Fixed certificates for the HTTPS tests (EC P-256, made once with openssl):
// a test authority and server certificates signed by it or by themselves,
// valid until the year 9999 unless said otherwise. None is trusted by the
// system; ConfianzaPrueba adds the authority to the default TLS
// configuration while it lives.
#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace certificadosprueba {

// The test authority (self-signed, valid 2000-9999): trusted only where a test adds it.
inline const QByteArray kAutoridad(R"(-----BEGIN CERTIFICATE-----
MIIBcTCCARagAwIBAgICEAAwCgYIKoZIzj0EAwIwHjEcMBoGA1UEAwwTQXV0b3Jp
ZGFkIGRlIHBydWViYTAgFw0wMDAxMDEwMDAwMDBaGA85OTk5MTIzMTIzNTk1OVow
HjEcMBoGA1UEAwwTQXV0b3JpZGFkIGRlIHBydWViYTBZMBMGByqGSM49AgEGCCqG
SM49AwEHA0IABLnrvqIrB1TApQxp0Z14dSp4Ol9I6nbyzgVLd/vAmD/jfy5M/lMC
rG0dUWaG0L0uEB0nGWk7guQb8vGHZlEi9m+jQjBAMA8GA1UdEwEB/wQFMAMBAf8w
DgYDVR0PAQH/BAQDAgEGMB0GA1UdDgQWBBTFyPCq/tSrHkq/jycig48u995RbzAK
BggqhkjOPQQDAgNJADBGAiEA9dOrqIZjI+mP452vSgHmi4M0QS1mtkDwc55/QfOx
G70CIQDh4IT6gvWy7Aw/frwqxAefdXLriDVlbn6zI5CiE7WU2g==
-----END CERTIFICATE-----)");

// The one private key (P-256) of every server certificate below.
inline const QByteArray kClave(R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgBuYLHxSNJwB3o+C6
bJg8uh9bVDtdKXNvtFk6LLFL9IGhRANCAAT/f6qMPpUajrzNzrzKP4iLzz3thVT5
dTVDYtMm6DquO6BRum94Z69p8c0H5hRbuXvHORjudf+70PPNNzBKMBpg
-----END PRIVATE KEY-----)");

// For localhost and 127.0.0.1, signed by the authority.
inline const QByteArray kLocal(R"(-----BEGIN CERTIFICATE-----
MIIBtTCCAVqgAwIBAgICEAEwCgYIKoZIzj0EAwIwHjEcMBoGA1UEAwwTQXV0b3Jp
ZGFkIGRlIHBydWViYTAgFw0wMDAxMDEwMDAwMDBaGA85OTk5MTIzMTIzNTk1OVow
FDESMBAGA1UEAwwJbG9jYWxob3N0MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE
/3+qjD6VGo68zc68yj+Ii8897YVU+XU1Q2LTJug6rjugUbpveGevafHNB+YUW7l7
xzkY7nX/u9DzzTcwSjAaYKOBjzCBjDAJBgNVHRMEAjAAMA4GA1UdDwEB/wQEAwIH
gDATBgNVHSUEDDAKBggrBgEFBQcDATAaBgNVHREEEzARgglsb2NhbGhvc3SHBH8A
AAEwHQYDVR0OBBYEFAbUBa0WHGAuW8RoulszPFpovW9OMB8GA1UdIwQYMBaAFMXI
8Kr+1KseSr+PJyKDjy733lFvMAoGCCqGSM49BAMCA0kAMEYCIQCZiZ+5SXlid0Kh
EfErEuEyyfXBXyyERlkl+wVy+QSEjwIhAKcvwMaHMnnU/A+niSYEX4wBe1XV0EhO
vjYe+6JdGBXb
-----END CERTIFICATE-----)");

// For otro.ejemplo only, signed by the authority: a name that is not the server's.
inline const QByteArray kOtroNombre(R"(-----BEGIN CERTIFICATE-----
MIIBtDCCAVqgAwIBAgICEAIwCgYIKoZIzj0EAwIwHjEcMBoGA1UEAwwTQXV0b3Jp
ZGFkIGRlIHBydWViYTAgFw0wMDAxMDEwMDAwMDBaGA85OTk5MTIzMTIzNTk1OVow
FzEVMBMGA1UEAwwMb3Ryby5lamVtcGxvMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcD
QgAE/3+qjD6VGo68zc68yj+Ii8897YVU+XU1Q2LTJug6rjugUbpveGevafHNB+YU
W7l7xzkY7nX/u9DzzTcwSjAaYKOBjDCBiTAJBgNVHRMEAjAAMA4GA1UdDwEB/wQE
AwIHgDATBgNVHSUEDDAKBggrBgEFBQcDATAXBgNVHREEEDAOggxvdHJvLmVqZW1w
bG8wHQYDVR0OBBYEFAbUBa0WHGAuW8RoulszPFpovW9OMB8GA1UdIwQYMBaAFMXI
8Kr+1KseSr+PJyKDjy733lFvMAoGCCqGSM49BAMCA0gAMEUCIG6DFh00zGAOW87e
SIKfPeuqBE+T5EVU9gkagLu1q/Z4AiEAzNt1jiLvfEptBkYNGQhHP32fG3AdLw3G
uRqdeF0rDRg=
-----END CERTIFICATE-----)");

// For localhost and 127.0.0.1, signed by itself.
inline const QByteArray kPropio(R"(-----BEGIN CERTIFICATE-----
MIIBhzCCAS2gAwIBAgICEAQwCgYIKoZIzj0EAwIwFDESMBAGA1UEAwwJbG9jYWxo
b3N0MCAXDTAwMDEwMTAwMDAwMFoYDzk5OTkxMjMxMjM1OTU5WjAUMRIwEAYDVQQD
DAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjOPQMBBwNCAAT/f6qMPpUajrzN
zrzKP4iLzz3thVT5dTVDYtMm6DquO6BRum94Z69p8c0H5hRbuXvHORjudf+70PPN
NzBKMBpgo20wazAJBgNVHRMEAjAAMA4GA1UdDwEB/wQEAwIHgDATBgNVHSUEDDAK
BggrBgEFBQcDATAaBgNVHREEEzARgglsb2NhbGhvc3SHBH8AAAEwHQYDVR0OBBYE
FAbUBa0WHGAuW8RoulszPFpovW9OMAoGCCqGSM49BAMCA0gAMEUCIAtj6oeIVJ1a
C8N4UqhDixo5/+Ws/gpH4E+Se6ULs9xZAiEA7sQnWBgg+N763Yd8mMFpPETPk6tZ
H0OBVA+iLbZDy70=
-----END CERTIFICATE-----)");

// For localhost and 127.0.0.1, signed by the authority, valid only in the year 2000.
inline const QByteArray kVencido(R"(-----BEGIN CERTIFICATE-----
MIIBsjCCAVigAwIBAgICEAMwCgYIKoZIzj0EAwIwHjEcMBoGA1UEAwwTQXV0b3Jp
ZGFkIGRlIHBydWViYTAeFw0wMDAxMDEwMDAwMDBaFw0wMTAxMDEwMDAwMDBaMBQx
EjAQBgNVBAMMCWxvY2FsaG9zdDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABP9/
qow+lRqOvM3OvMo/iIvPPe2FVPl1NUNi0yboOq47oFG6b3hnr2nxzQfmFFu5e8c5
GO51/7vQ8803MEowGmCjgY8wgYwwCQYDVR0TBAIwADAOBgNVHQ8BAf8EBAMCB4Aw
EwYDVR0lBAwwCgYIKwYBBQUHAwEwGgYDVR0RBBMwEYIJbG9jYWxob3N0hwR/AAAB
MB0GA1UdDgQWBBQG1AWtFhxgLlvEaLpbMzxaaL1vTjAfBgNVHSMEGDAWgBTFyPCq
/tSrHkq/jycig48u995RbzAKBggqhkjOPQQDAgNIADBFAiAWJA4MzOog9Q3sH5JS
W9IDr0sKD1LTqFFap4p2imIudQIhAIb063szzoqEW53fPjYI6HNjRIj99LNfD5/O
J+l6Aghv
-----END CERTIFICATE-----)");

} // namespace certificadosprueba

// Trusts the test authority (besides what was trusted) in the default TLS
// configuration, which every new TLS socket takes; the configuration before
// is back when it ends.
class ConfianzaPrueba {
public:
    ConfianzaPrueba()
    {
        QSslConfiguration c = antes_;
        c.addCaCertificates(QSslCertificate::fromData(certificadosprueba::kAutoridad));
        QSslConfiguration::setDefaultConfiguration(c);
    }
    ~ConfianzaPrueba() { QSslConfiguration::setDefaultConfiguration(antes_); }
    ConfianzaPrueba(const ConfianzaPrueba&) = delete;
    ConfianzaPrueba& operator=(const ConfianzaPrueba&) = delete;

private:
    const QSslConfiguration antes_ = QSslConfiguration::defaultConfiguration();
};
