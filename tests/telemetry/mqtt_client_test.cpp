// The broker connection against a real mosquitto on a loopback port: what a
// subscriber sees, across the broker going away and coming back, and the
// service's own goodbye. The broker's address as operators write it, too.
#include <gtest/gtest.h>

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "support/child_process.h"
#include "support/free_port.h"
#include "telemetry/mqtt_client.h"

using namespace torv;
using telemetry::Message;

TEST(BrokerUrl, TheAddressesOperatorsWriteAndThoseRefused)
{
    struct Row {
        const char* text;
        std::optional<telemetry::BrokerUrl> url;
        const char* error = "";
    };
    const Row rows[] = {
        {"mqtt://broker.local", telemetry::BrokerUrl{false, "", "broker.local", 1883}},
        {"mqtt://broker.local/", telemetry::BrokerUrl{false, "", "broker.local", 1883}},
        {"mqtts://torv@10.0.0.5", telemetry::BrokerUrl{true, "torv", "10.0.0.5", 8883}},
        {"mqtts://torv@10.0.0.5:9999", telemetry::BrokerUrl{true, "torv", "10.0.0.5", 9999}},
        {"mqtt://[::1]:1884", telemetry::BrokerUrl{false, "", "::1", 1884}},
        {"mqtt://[::1]", telemetry::BrokerUrl{false, "", "::1", 1883}},
        {"mqtt://torv:secret@broker", std::nullopt, "no password in the broker's address"},
        {"http://broker", std::nullopt, "starts with mqtt://"},
        {"broker:1883", std::nullopt, "starts with mqtt://"},
        {"mqtt://", std::nullopt, "names no host"},
        {"mqtt://@broker", std::nullopt, "user before '@' is empty"},
        {"mqtt://broker:", std::nullopt, "port is empty"},
        {"mqtt://broker:0", std::nullopt, "not 1..65535"},
        {"mqtt://broker:65536", std::nullopt, "not 1..65535"},
        {"mqtt://broker:18x3", std::nullopt, "not 1..65535"},
        {"mqtt://broker/topic", std::nullopt, "names no host"},
        {"mqtt://[::1", std::nullopt, "lacks its ']'"},
    };
    for (const Row& row : rows) {
        std::string error;
        EXPECT_EQ(telemetry::ParseBrokerUrl(row.text, error), row.url) << row.text;
        EXPECT_NE(error.find(row.error), std::string::npos) << row.text << ": " << error;
    }
}

TEST(BrokerPassword, TheFilesFirstLineAsEditorsSaveIt)
{
    for (const auto& [contents, password] : {std::pair{"s3cret", "s3cret"}, std::pair{"s3cret\n", "s3cret"},
                                             std::pair{"s3cret\r\nsecond line\n", "s3cret"},
                                             std::pair{"\xef\xbb\xbfs3cret\r\n", "s3cret"},
                                             std::pair{" s3 cret \n", " s3 cret "}, std::pair{"\n", ""}})
        EXPECT_EQ(telemetry::PasswordOfFile(contents), password) << contents;
}

TEST(TopicPrefix, WhatTheBrokerTakesAndWhatItWouldDrop)
{
    const std::string longest(telemetry::kMaxTopicBytes, 'x');
    const struct {
        std::string prefix;
        bool valid;
    } rows[] = {
        {"torv/kiln-pc", true},
        {"plant", true},
        {"a/b/c", true},
        {"torv/suszarnia-\xc5\x82\xc3\xb3" "d\xc5\xba", true}, // "łódź": UTF-8 beyond ASCII is text
        {"torv/a$b", true},                                      // only a leading '$' is the broker's
        {"torv/\xf0\x9f\x94\xa5", true},                     // a 4-byte sequence
        {longest, true},
        {"", false},
        {"/torv", false},
        {"torv/", false},
        {"torv//x", false},
        {"torv/+", false},
        {"torv/#", false},
        {"$SYS/torv", false},
        {"$torv", false},
        {std::string("torv\0x", 6), false},
        {"torv\tx", false},
        {"torv\x01x", false},
        {"torv\x7fx", false},
        {"torv\xc2\x85x", false},          // U+0085, a C1 control
        {"torv\xc2\x9f", false},           // U+009F
        {"torv\xef\xbf\xbf", false},      // U+FFFF, a noncharacter
        {"torv\xc5", false},                // cut short
        {"torv\xc0\xaf", false},           // an overlong '/'
        {"torv\xed\xa0\x80", false},      // a surrogate
        {"torv\xf4\x90\x80\x80", false}, // past U+10FFFF
        {"torv\xff", false},
        {longest + "x", false},
    };
    for (const auto& row : rows) {
        std::string why;
        EXPECT_EQ(telemetry::ValidTopicPrefix(row.prefix, &why), row.valid) << row.prefix.substr(0, 40);
        EXPECT_EQ(why.empty(), row.valid) << row.prefix.substr(0, 40) << ": " << why;
    }
}

namespace {

using torv::testing::FreeLoopbackPort;

bool WaitUntil(const std::function<bool()>& done, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A mosquitto of the test's own, keeping its sessions across a restart so a
// subscriber misses nothing published while it was away.
class Broker {
public:
    Broker() : port_(FreeLoopbackPort())
    {
        std::ofstream(dir_.path() + "/mosquitto.conf")
            << "listener " << port_ << " 127.0.0.1\nallow_anonymous true\npersistence true\npersistence_location "
            << dir_.path() << "/\n"
            // Started by root it would become another user, who cannot write its store here.
            << (geteuid() == 0 ? "user root\n" : "");
        start();
    }
    void start()
    {
        const std::string program = access("/usr/sbin/mosquitto", X_OK) == 0 ? "/usr/sbin/mosquitto" : "mosquitto";
        process_ = std::make_unique<torv::testing::ChildProcess>(
            std::vector<std::string>{program, "-c", dir_.path() + "/mosquitto.conf"}, dir_.path() + "/broker.log");
        ASSERT_TRUE(process_->waitForOutput("running", 10000)) << process_->output();
    }
    void stop() { process_.reset(); }
    int port() const { return port_; }

private:
    torv::testing::TempDir dir_;
    int port_;
    std::unique_ptr<torv::testing::ChildProcess> process_;
};

// A subscriber to everything, with a session the broker keeps.
class Observer {
public:
    struct Seen {
        std::string topic, payload;
        bool retained;
    };
    explicit Observer(int port, const char* id = "observer", bool keepSession = true)
    {
        client_ = mosquitto_new(id, !keepSession, this);
        // Subscribed once: the broker keeps the subscription with the session,
        // and subscribing again would bring the retained messages a second time.
        mosquitto_connect_with_flags_callback_set(client_, [](mosquitto* c, void*, int, int flags) {
            if (!(flags & 1))
                mosquitto_subscribe(c, nullptr, "#", 1);
        });
        mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
            auto* o = static_cast<Observer*>(self);
            std::lock_guard lock(o->mutex_);
            o->seen_.push_back({m->topic, std::string(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
        });
        mosquitto_reconnect_delay_set(client_, 1, 1, false);
        mosquitto_connect_async(client_, "127.0.0.1", port, 30);
        mosquitto_loop_start(client_);
    }
    ~Observer()
    {
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, true);
        mosquitto_destroy(client_);
    }
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // The payloads seen on `topic`, in order.
    std::vector<std::string> on(const std::string& topic) const
    {
        std::vector<std::string> out;
        for (const Seen& s : seen())
            if (s.topic == topic)
                out.push_back(s.payload);
        return out;
    }
    void publish(const std::string& topic, const std::string& payload)
    {
        mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false);
    }

private:
    mosquitto* client_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

struct Fixture {
    Broker broker;
    std::vector<std::string> reports;
    std::mutex reportsMutex;
    std::unique_ptr<telemetry::MqttPublisher> publisher;

    void startPublisher()
    {
        telemetry::MqttSettings s;
        s.broker = {false, "", "127.0.0.1", broker.port()};
        s.prefix = "torv/test";
        s.discoveryPrefix = "ha";
        publisher = std::make_unique<telemetry::MqttPublisher>(s, [this](const std::string& r) {
            std::lock_guard lock(reportsMutex);
            reports.push_back(r);
        });
        publisher->setDiscovery({Message{"ha/sensor/torv_x/config", "{\"config\":1}", true, 1}});
    }
};

} // namespace

TEST(MqttPublisher, TheBrokerGoingAwayLosesNeitherTheCurrentStateNorAnAlarmEvent)
{
    Fixture f;
    Observer observer(f.broker.port());
    f.startPublisher();
    ASSERT_TRUE(WaitUntil([&] { return f.publisher->connected(); }));
    f.publisher->publish({"torv/test/3/state", "{\"n\":1}", true, 1});
    ASSERT_TRUE(WaitUntil([&] { return observer.on("torv/test/3/state").size() == 1; }));
    EXPECT_EQ(observer.on("torv/test/status"), std::vector<std::string>{"online"});
    EXPECT_EQ(observer.on("ha/sensor/torv_x/config"), std::vector<std::string>{"{\"config\":1}"});

    // Home Assistant started again: the configs go out again, nothing else is acted on.
    observer.publish("ha/status", "offline");
    observer.publish("ha/status", "online");
    ASSERT_TRUE(WaitUntil([&] { return observer.on("ha/sensor/torv_x/config").size() == 2; }));

    f.broker.stop();
    ASSERT_TRUE(WaitUntil([&] { return !f.publisher->connected(); }));
    // While it is away the service goes on: the state changes twice, an alarm is raised.
    f.publisher->publish({"torv/test/3/state", "{\"n\":2}", true, 1});
    f.publisher->publish({"torv/test/3/alarm", "{\"event\":\"raised\"}", false, 1});
    f.publisher->publish({"torv/test/3/state", "{\"n\":3}", true, 1});
    f.broker.start();
    ASSERT_TRUE(WaitUntil([&] { return f.publisher->connections() == 2; })) << f.reports.size();
    // The broker's store may hand the observer again what it had in flight; the
    // publisher itself sends the latest state only, and the event once.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> states = observer.on("torv/test/3/state");
        return observer.on("torv/test/3/alarm").size() == 1 && states.back() == "{\"n\":3}";
    }));
    const std::vector<std::string> states = observer.on("torv/test/3/state");
    EXPECT_EQ(std::count(states.begin(), states.end(), "{\"n\":2}"), 0) << "a state already outdated is not sent";
    EXPECT_EQ(std::count(states.begin(), states.end(), "{\"n\":3}"), 1);
    EXPECT_EQ(observer.on("torv/test/3/alarm").front(), "{\"event\":\"raised\"}");

    // A subscriber coming now finds the current state and the service online.
    Observer late(f.broker.port(), "late", false);
    ASSERT_TRUE(WaitUntil([&] { return late.on("torv/test/3/state").size() == 1 && !late.on("torv/test/status").empty(); }));
    EXPECT_EQ(late.on("torv/test/3/state").front(), "{\"n\":3}");
    EXPECT_EQ(late.on("torv/test/status").front(), "online");
    EXPECT_TRUE(late.on("torv/test/3/alarm").empty()) << "an event is not retained";

    {
        std::lock_guard lock(f.reportsMutex);
        ASSERT_GE(f.reports.size(), 3u);
        EXPECT_EQ(f.reports[0], "mqtt: connected to 127.0.0.1:" + std::to_string(f.broker.port()));
        EXPECT_NE(f.reports[1].find("connection lost; trying again"), std::string::npos) << f.reports[1];
        EXPECT_EQ(f.reports.back(), f.reports[0]);
        EXPECT_EQ(f.reports.size(), 3u) << "a broker away for several tries is told once";
    }

    // The service's own goodbye, retained for whoever comes later.
    f.publisher->stop();
    Observer after(f.broker.port(), "after", false);
    ASSERT_TRUE(WaitUntil([&] { return !after.on("torv/test/status").empty(); }));
    EXPECT_EQ(after.on("torv/test/status"), std::vector<std::string>{"offline"});
}

TEST(MqttPublisher, WithoutABrokerPublishingNeverWaitsAndStopEndsAtOnce)
{
    const int port = FreeLoopbackPort(); // nothing listens there
    std::vector<std::string> reports;
    std::mutex reportsMutex;
    telemetry::MqttSettings s;
    s.broker = {false, "", "127.0.0.1", port};
    s.prefix = "torv/test";
    telemetry::MqttPublisher publisher(s, [&](const std::string& r) {
        std::lock_guard lock(reportsMutex);
        reports.push_back(r);
    });
    for (int i = 0; i < 5000; ++i) {
        publisher.publish({"torv/test/3/state", std::to_string(i), true, 1});
        publisher.publish({"torv/test/3/alarm", std::to_string(i), false, 1});
    }
    EXPECT_FALSE(publisher.connected());
    WaitUntil([&] {
        std::lock_guard lock(reportsMutex);
        return reports.size() == 2;
    });
    publisher.stop();
    EXPECT_EQ(publisher.connections(), 0);
    const auto told = [&](const std::string& text) {
        return std::count_if(reports.begin(), reports.end(),
                             [&](const std::string& r) { return r.find(text) != std::string::npos; });
    };
    EXPECT_EQ(told("127.0.0.1:" + std::to_string(port) + ": Connection refused; trying again"), 1);
    EXPECT_EQ(told("oldest alarm events are not kept"), 1) << "told once, not for every event dropped";
}

TEST(MqttPublisher, ACertificateFileThatCannotBeReadIsRefusedAtOnce)
{
    telemetry::MqttSettings s;
    s.broker = {true, "", "127.0.0.1", 8883};
    s.caFile = "/nonexistent/ca.crt";
    s.prefix = "torv/test";
    EXPECT_THROW(telemetry::MqttPublisher(s, [](const std::string&) {}), std::runtime_error);
}

TEST(MqttPublisher, AChamberTakenOffTheListLeavesTheBrokerAndAListedOneStaysLive)
{
    Broker broker;
    Observer observer(broker.port());
    const std::string prefix = "torv/test";
    const auto serve = [&](const std::vector<int>& chambers) {
        telemetry::MqttSettings s;
        s.broker = {false, "", "127.0.0.1", broker.port()};
        s.prefix = prefix;
        s.discoveryPrefix = "ha";
        s.chambers = chambers;
        auto p = std::make_unique<telemetry::MqttPublisher>(s, [](const std::string&) {});
        std::vector<Message> configs;
        for (const int a : chambers)
            for (Message& m : telemetry::DiscoveryMessages(prefix, {a, "Komora"}, "ha"))
                configs.push_back(std::move(m));
        p->setDiscovery(configs);
        for (const int a : chambers)
            for (const Message& m : {Message{telemetry::StateTopic(prefix, a), "{}", true, 1},
                                     Message{telemetry::AvailabilityTopic(prefix, a), "online", true, 1},
                                     Message{telemetry::AlarmsTopic(prefix, a), "[]", true, 1}})
                p->publish(m);
        return p;
    };
    const std::vector<std::string> configsOf3 = telemetry::DiscoveryTopics(prefix, 3, "ha");
    const auto first = serve({1, 3});
    ASSERT_TRUE(WaitUntil([&] { return observer.on("torv/test/3/alarms").size() == 1; }));
    first->stop();
    const auto second = serve({1});
    ASSERT_TRUE(WaitUntil([&] { return second->connected(); }));
    second->stop(); // once the clearing is done
    ASSERT_TRUE(WaitUntil([&] { return observer.on(configsOf3.back()).size() == 2; }));
    EXPECT_EQ(observer.on("torv/test/3/availability"), (std::vector<std::string>{"online", "offline", ""}));
    EXPECT_EQ(observer.on("torv/test/1/availability"), (std::vector<std::string>{"online", "online"}))
        << "a listed chamber is never cleared";

    // What a subscriber coming now finds retained: chamber 1 whole, nothing of 3.
    Observer late(broker.port(), "late", false);
    const std::vector<std::string> configsOf1 = telemetry::DiscoveryTopics(prefix, 1, "ha");
    ASSERT_TRUE(WaitUntil([&] { return late.on(configsOf1.back()).size() == 1 && late.on("torv/test/1/state").size() == 1; }));
    EXPECT_EQ(late.on("torv/test/1/availability"), std::vector<std::string>{"online"});
    for (const auto& seen : late.seen())
        EXPECT_TRUE(telemetry::ChamberOfTopic(prefix, seen.topic) != 3 &&
                    std::find(configsOf3.begin(), configsOf3.end(), seen.topic) == configsOf3.end())
            << seen.topic << " is left";
}
