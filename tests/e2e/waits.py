"""Bounded waits shared by the end-to-end harness and its printer peers: every wait polls with a
deadline and raises HarnessError when the time is up; nothing sleeps and hopes."""

import time

# Bounds for the harness's waits. Generous: ctest runs the groups in parallel on a loaded machine.
START_TIMEOUT = 30.0
JOB_TIMEOUT = 20.0
SETTLE = 0.5  # quiet time after the expected bytes, to see that nothing more follows


class HarnessError(AssertionError):
    pass


def wait_until(pred, timeout, what, interval=0.02):
    """Polls pred() until it returns a true value (returned) or the time is up (raises)."""
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)

