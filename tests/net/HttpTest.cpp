/*
 * Checks which URLs net::IsHttpUrl accepts, then sends requests with net::Perform and judges the
 * responses. Refused URLs must fail with status 0 and an error text; the other tests talk to a
 * loopback server that is given its replies up front. Each of those builds the server first, since
 * the request's address comes from its Url call, and skips when no socket can be bound.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/Http.h"
#include "support/LoopbackHttp.h"

namespace velmora::test {
namespace {

using Replies = std::vector<LoopbackHttp::Reply>;

TEST(HttpTest, OnlyHttpAndHttpsUrlsWithAHostAreSent) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://velmora.example/gamesdata/games_server_data.json", true},
      {"HTTP://127.0.0.1:8080/", true},
      {"http://host", true},
      {"file:///etc/passwd", false},
      {"ftp://velmora.example/", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"http:///path", false},
      {"https://velmora.example/a b", false},
      {"https://velmora.example/\r\nHost: evil", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::IsHttpUrl(c.url), c.ok) << c.url;
    // Only refused URLs go on to Perform, so the accepted ones are judged by IsHttpUrl alone and
    // nothing is sent to their hosts.
    if (!c.ok) {
      net::HttpRequest req;
      req.url = c.url;
      const net::HttpResponse res = net::Perform(req);
      EXPECT_EQ(res.status, 0) << c.url;
      EXPECT_FALSE(res.error.empty()) << c.url;
    }
  }
}

TEST(HttpTest, AnswersRedirectsLimitsAndTimeOuts) {
  // Each case gets its own server with the replies it needs.
  struct Case {
    const char* what;
    Replies replies;
    size_t maxBytes;
    long timeoutMs;
    long status;  // 0: no answer accepted
    std::string body;
  } cases[] = {
      {"a plain answer", {{200, "hello"}}, 1024, 5000, 200, "hello"},
      {"a server error is an answer", {{503, "busy"}}, 1024, 5000, 503, "busy"},
      {"a redirect to http is followed", {{302, "", {"Location: /moved"}}, {200, "there"}}, 1024, 5000, 200, "there"},
      {"a redirect to a file is not", {{302, "", {"Location: file:///etc/hostname"}}}, 1024, 5000, 0, ""},
      {"a body over the limit", {{200, std::string(5000, 'x')}}, 1024, 5000, 0, ""},
      {"a server that never answers", {{200, "", {}, true}}, 1024, 300, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackHttp server(c.replies);
    // The skip returns from the whole test, so the cases after this one are not run either.
    if (!server.ok()) GTEST_SKIP() << "cannot bind a loopback socket";
    net::HttpRequest req;
    req.url = server.Url("/doc");
    req.maxResponseBytes = c.maxBytes;
    req.totalTimeoutMs = c.timeoutMs;
    const net::HttpResponse res = net::Perform(req);
    EXPECT_EQ(res.status, c.status) << res.error;
    // The error is empty exactly when some status arrived: the 503 case must report 503 and no
    // error, the timed-out one 0 and an error.
    EXPECT_EQ(res.error.empty(), c.status != 0) << res.error;
    if (c.status) {
      EXPECT_EQ(res.body, c.body);
    }
  }
}

TEST(HttpTest, PostSendsItsBodyAndHeaders) {
  LoopbackHttp server(Replies{{201}});
  if (!server.ok()) GTEST_SKIP() << "cannot bind a loopback socket";
  net::HttpRequest req;
  req.method = "POST";
  req.url = server.Url("/events");
  req.headers = {"Content-Type: application/json"};
  req.body = std::string(3000, 'a');  // large enough that curl would otherwise ask to continue
  const net::HttpResponse res = net::Perform(req);
  EXPECT_TRUE(res.ok()) << res.error;
  const auto got = server.Requests();
  // An assert, because got[0] is read below and would be out of bounds if nothing had arrived.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].body, req.body);
  bool typed = false;
  // The client may send headers of its own, so one exact match at any position is enough.
  for (const auto& h : got[0].headers) typed |= h == "Content-Type: application/json";
  EXPECT_TRUE(typed);
}

}  // namespace
}  // namespace velmora::test
