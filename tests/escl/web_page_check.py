"""The server's web page in a real browser: headless Chromium loads it, its
screenshots are taken (wide and at a phone's width), and a page and a feeder
run scanned from its form come back as files that decoders open.

    web_page_check.py SERVER-BINARY SANE-CONFIG-DIR SCREENSHOT-FOLDER

Chromium is driven over its DevTools pipe (file descriptors 3 and 4), so no
port of its own is opened.
"""
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from PIL import Image

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--remote-debugging-pipe", "--hide-scrollbars", "--force-device-scale-factor=1"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(binary, sane, work):
    data = os.path.join(work, "data")
    folder = os.path.join(data, "Brightfen", "Lanternquill Server")
    os.makedirs(folder)
    for sub in ("temp", "home"):
        os.makedirs(os.path.join(work, sub))
    port = free_port()
    with open(os.path.join(folder, "Settings.ini"), "w") as f:
        f.write("[Server]\nPort=%d\nDiscoveryPort=%d\nEsclPort=%d\nMdns=0\n" % (free_port(), free_port(), port))
    env = dict(os.environ, LANTERNQUILL_COMMON_APPDATA=data, TEMP=os.path.join(work, "temp"),
               HOME=os.path.join(work, "home"), LANTERNQUILL_PIPE=os.path.join(work, "pipe"),
               SANE_CONFIG_DIR=sane)
    server = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    log = os.path.join(folder, "LanternquillService.log")
    for _ in range(200):
        if os.path.exists(log) and ("eSCL: listening on TCP port %d" % port) in open(log, errors="replace").read():
            return server, port
        time.sleep(0.05)
    server.kill()
    raise SystemExit("FAIL: the server did not listen on its eSCL port")


class Browser:
    """Chromium with a DevTools connection over a pipe."""

    def __init__(self, work):
        binary = shutil.which("chromium") or shutil.which("chromium-browser")
        if binary is None:
            raise SystemExit("FAIL: chromium is missing (scripts/install-deps)")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # Chromium reads commands on fd 3 and writes on fd 4; the shell puts
        # the pipes there in the child alone.
        self.process = subprocess.Popen(
            ["bash", "-c", 'exec "$0" "$@" 3<&%d 4>&%d' % (to_browser_r, from_browser_w), binary, *FLAGS,
             "--user-data-dir=" + os.path.join(work, "profile"), "about:blank"],
            pass_fds=(to_browser_r, from_browser_w), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                raise SystemExit("FAIL: Chromium did not answer in time")
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise SystemExit("FAIL: Chromium went away")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self.read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise SystemExit("FAIL: %s: %s" % (method, answer["error"]))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method, timeout=60, match=lambda params: True):
        deadline = time.monotonic() + timeout
        while True:
            for event in self.events:
                if event.get("method") == method and match(event.get("params", {})):
                    self.events.remove(event)
                    return event["params"]
            self.events.append(self.read_message(deadline))

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except SystemExit:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def main():
    binary, sane, shots = sys.argv[1:4]
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="lq-web-")
    server = browser = None
    try:
        server, port = start_server(binary, sane, work)
        url = "http://127.0.0.1:%d/" % port
        browser = Browser(work)
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        browser.call("Browser.setDownloadBehavior",
                     {"behavior": "allowAndName", "downloadPath": downloads, "eventsEnabled": True})
        browser.call("Page.enable", session=session)

        def load(width, height, mobile):
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile},
                         session=session)
            browser.call("Page.navigate", {"url": url}, session=session)
            browser.wait_event("Page.loadEventFired")
            # The script has read each scanner's state once.
            for _ in range(100):
                state = browser.call("Runtime.evaluate", {
                    "expression": "Array.from(document.querySelectorAll('.state')).map(s => s.textContent).join()",
                    "returnByValue": True}, session=session)["result"]["value"]
                if state and "Ready" in state:
                    break
                time.sleep(0.05)
            return state

        def shoot(name):
            picture = browser.call("Page.captureScreenshot", {"format": "png"}, session=session)["data"]
            path = os.path.join(shots, name)
            with open(path, "wb") as f:
                f.write(base64.b64decode(picture))
            return path

        state = load(1000, 760, False)
        if state != "Ready,Ready":
            raise SystemExit("FAIL: the page shows the states %r" % state)
        wide = shoot("web-page.png")
        # On a phone nothing is wider than the screen.
        load(390, 844, True)
        overflow = browser.call("Runtime.evaluate", {
            "expression": "document.documentElement.scrollWidth - window.innerWidth",
            "returnByValue": True}, session=session)["result"]["value"]
        if overflow > 0:
            raise SystemExit("FAIL: at a phone's width the page is %d pixels too wide" % overflow)
        phone = shoot("web-page-phone.png")
        for path in (wide, phone):
            Image.open(path).verify()

        def scan(script, extension):
            """Fills the first scanner's form, sends it, and returns the file
            the browser keeps."""
            load(1000, 760, False)
            browser.call("Runtime.evaluate", {"expression": "const form = document.forms[0];" + script +
                                              "form.querySelector('button').click();", "returnByValue": True},
                         session=session)
            begun = browser.wait_event("Browser.downloadWillBegin")
            name = begun["suggestedFilename"]
            if not (name.startswith("scan-") and name.endswith(extension)):
                raise SystemExit("FAIL: the file is offered as %r" % name)
            browser.wait_event("Browser.downloadProgress",
                               match=lambda p: p.get("guid") == begun["guid"] and
                               p.get("state") in ("completed", "canceled"))
            return name, os.path.join(downloads, begun["guid"])

        # A gray PNG at 75 dpi.
        name, path = scan("""
            form.elements.format.value = 'png';
            form.elements.color.value = 'Grayscale8';
            form.elements.resolution.value = '75';""", ".png")
        with Image.open(path) as page:
            page.load()
            if page.mode != "L" or page.size[0] < 600:
                raise SystemExit("FAIL: the scan is %s %s" % (page.mode, page.size))
            print("scanned %s: %s %dx%d" % (name, page.mode, page.size[0], page.size[1]))

        # A feeder run: choosing the feeder makes the format PDF, and the
        # test backend's ten pages come back in one document.
        name, path = scan("""
            form.elements.source.value = 'Feeder';
            form.elements.source.dispatchEvent(new Event('change'));
            form.elements.resolution.value = '75';""", ".pdf")
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
        pages = [line.split()[-1] for line in info.stdout.splitlines() if line.startswith("Pages:")]
        if info.returncode != 0 or pages != ["10"]:
            raise SystemExit("FAIL: the feeder run is no 10-page PDF: %s %s" % (info.stdout, info.stderr))
        print("scanned %s: a PDF of %s pages" % (name, pages[0]))
        print("PASS")
    finally:
        if browser:
            browser.close()
        if server:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
