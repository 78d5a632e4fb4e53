#!/usr/bin/env python3
"""Every CTest test of the build tree has a time limit of its own (its TIMEOUT
property, a positive number of seconds), so that a test that hangs fails in
minutes rather than waiting out CTest's default of 1,500 seconds. The tests are
those CTest itself lists, the ones GoogleTest discovered included.

    timeouts_test.py CTEST BUILD_TREE
"""
import json
import subprocess
import sys


def main() -> int:
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    if not tests:
        print(f"ctest lists no tests in {build}")
        return 1
    failed = False
    for test in tests:
        limits = [p["value"] for p in test.get("properties", []) if p["name"] == "TIMEOUT"]
        if not limits:
            print(f"{test['name']} has no TIMEOUT")
            failed = True
        elif not float(limits[0]) > 0:
            print(f"{test['name']} has TIMEOUT {limits[0]}, which is no limit")
            failed = True
    if not failed:
        print("every test has a time limit")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
