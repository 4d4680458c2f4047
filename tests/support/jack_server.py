"""A JACK server of the test's own: the dummy driver (no sound card), a name no other
test uses (so that tests run side by side), started and stopped by the test. As root
without D-Bus, jackd must not ask for the audio device's reservation."""
import os
import subprocess
import uuid

import harness

SAMPLE_RATE = 48000
PERIOD = 256
# Clients of the test never start a server of their own when this one is gone.
CLIENT_ENVIRONMENT = {"JACK_NO_START_SERVER": "1", "JACK_NO_AUDIO_RESERVATION": "1"}


class JackServer:
    def __init__(self):
        self.name = "pathorb-test-%s" % uuid.uuid4().hex[:12]
        self.env = dict(os.environ, **CLIENT_ENVIRONMENT)
        self.running = harness.Running(["jackd", "--no-realtime", "-n", self.name, "-d", "dummy",
                                        "-r", str(SAMPLE_RATE), "-p", str(PERIOD)], env=self.env)
        # jack_wait returns once the server takes clients (or fails after its timeout).
        waited = subprocess.run(["jack_wait", "-s", self.name, "-w", "-t", "30"], env=self.env,
                                capture_output=True, text=True)
        if waited.returncode != 0 or not self.running.alive():
            self.stop()
            raise AssertionError("jackd did not come up: %s%s" % (waited.stdout, self.running.stderr()))

    def stop(self):
        self.running.stop()

    def kill(self):
        """Ends the server at once, as a crash would."""
        self.running.process.kill()
        self.running.process.wait()

    def transport(self, *action):
        """Runs the transport tool on this server; gives what it printed."""
        done = subprocess.run([harness.program("jack_transport_tool"), self.name] + [str(a) for a in action],
                              env=self.env, capture_output=True, text=True, timeout=60)
        if done.returncode != 0:
            raise AssertionError("jack_transport_tool %r: %s" % (action, done.stderr))
        return done.stdout

    def position(self):
        """(frame, rolling) of the transport now."""
        frame, state = self.transport("query").split()
        return int(frame), state == "rolling"
