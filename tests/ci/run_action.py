#!/usr/bin/env python3
"""Runs the steps of the top-level action.yml the way a GitHub runner runs a composite action,
against a small site in a temporary folder, and checks the exit code, the step summary and the
outputs a workflow would see.

    run_action.py SOURCE_DIR BUILD_DIR

The action builds Ladeuhr from SOURCE_DIR into BUILD_DIR; that folder is configured and built
already, so the build step finds nothing to do. As root, one more case makes BUILD_DIR's Debian
package and gives it to the action as `deb`.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import yaml

EXPRESSION = re.compile(r"\$\{\{\s*(.*?)\s*\}\}")


class StepFailed(Exception):
    pass


def read_output_file(path):
    """The runner's reading of a GITHUB_OUTPUT file: name=value lines and name<<EOF blocks."""
    values = {}
    with open(path, encoding="utf-8") as file:
        lines = file.read().split("\n")
    index = 0
    while index < len(lines):
        line = lines[index]
        index += 1
        if "<<" in line and ("=" not in line or line.index("<<") < line.index("=")):
            name, delimiter = line.split("<<", 1)
            block = []
            while lines[index] != delimiter:
                block.append(lines[index])
                index += 1
            index += 1
            values[name] = "\n".join(block)
        elif "=" in line:
            name, value = line.split("=", 1)
            values[name] = value
    return values


class Runner:
    def __init__(self, action_dir, workspace, inputs):
        with open(os.path.join(action_dir, "action.yml"), encoding="utf-8") as file:
            self.action = yaml.safe_load(file)
        declared = self.action["inputs"]
        unknown = set(inputs) - set(declared)
        if unknown:
            raise ValueError(f"the action has no inputs {sorted(unknown)}")
        self.inputs = {name: str(declaration.get("default", ""))
                       for name, declaration in declared.items()}
        self.inputs.update(inputs)
        self.action_dir = action_dir
        self.workspace = workspace
        self.temp = os.path.join(workspace, ".runner-temp")
        os.makedirs(self.temp, exist_ok=True)
        self.summary = os.path.join(self.temp, "step-summary.md")
        open(self.summary, "w").close()
        self.steps = {}
        self.log = ""

    def value(self, expression):
        context, _, name = expression.partition(".")
        if context == "inputs":
            return self.inputs[name]
        if context == "github" and name == "action_path":
            return self.action_dir
        if context == "github" and name == "workspace":
            return self.workspace
        if context == "runner" and name == "temp":
            return self.temp
        match = re.fullmatch(r"steps\.([\w-]+)\.outputs\.([\w-]+)", expression)
        if match:
            return self.steps.get(match[1], {}).get(match[2], "")
        raise ValueError(f"no value for the expression {expression!r}")

    def substitute(self, text):
        return EXPRESSION.sub(lambda match: self.value(match[1]), str(text))

    def environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("GITHUB_", "INPUT_"))}
        env.update({
            "CI": "true",
            "GITHUB_ACTIONS": "true",
            "GITHUB_WORKSPACE": self.workspace,
            "GITHUB_ACTION_PATH": self.action_dir,
            "GITHUB_STEP_SUMMARY": self.summary,
            "RUNNER_TEMP": self.temp,
        })
        for name, value in self.inputs.items():
            env["INPUT_" + name.upper().replace(" ", "_")] = value
        return env

    def run(self):
        """Runs every step until one fails; returns the exit code the action step would have."""
        for number, step in enumerate(self.action["runs"]["steps"]):
            if step.get("shell") != "bash":
                raise ValueError(f"step {number} runs in {step.get('shell')!r}, not bash")
            output = os.path.join(self.temp, f"output-{number}")
            open(output, "w").close()
            env = self.environment()
            env["GITHUB_OUTPUT"] = output
            for name, value in (step.get("env") or {}).items():
                env[name] = self.substitute(value)
            script = os.path.join(self.temp, f"step-{number}.sh")
            with open(script, "w", encoding="utf-8") as file:
                file.write(self.substitute(step["run"]))
            folder = os.path.join(self.workspace,
                                  self.substitute(step.get("working-directory", ".")))
            # What the runner starts for "shell: bash".
            done = subprocess.run(["bash", "--noprofile", "--norc", "-eo", "pipefail", script],
                                  cwd=folder, env=env, capture_output=True, text=True,
                                  timeout=900)
            self.log += done.stdout
            sys.stderr.write(done.stderr)
            if "id" in step:
                self.steps[step["id"]] = read_output_file(output)
            if done.returncode != 0:
                return done.returncode
        return 0

    def outputs(self):
        return {name: self.substitute(output["value"])
                for name, output in self.action["outputs"].items()}

    def summary_text(self):
        with open(self.summary, encoding="utf-8") as file:
            return file.read()


def make_site(workspace):
    """A page with a stylesheet and a picture that is heavy at a slow connection."""
    site = os.path.join(workspace, "dist")
    os.makedirs(os.path.join(site, "css"))
    os.makedirs(os.path.join(site, "img"))
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as file:
        file.write('<!doctype html><html><head><link rel="stylesheet" href="/css/site.css">'
                   '</head><body><img src="img/hero.png"><p>Hallo</p></body></html>')
    with open(os.path.join(site, "css", "site.css"), "w", encoding="utf-8") as file:
        file.write("body { color: #333 }\n" * 100)
    with open(os.path.join(site, "img", "hero.png"), "wb") as file:
        file.write(bytes(range(256)) * 200)


def baseline_report(build_dir):
    """The JSON report a base branch's build would have made: the same site, its picture a
    quarter of today's size."""
    workspace = tempfile.mkdtemp(prefix="ladeuhr-baseline-")
    try:
        make_site(workspace)
        with open(os.path.join(workspace, "dist", "img", "hero.png"), "wb") as file:
            file.write(bytes(range(256)) * 50)
        return subprocess.run([os.path.join(build_dir, "ladeuhr"), "--report", "--format", "json",
                               "dist"], cwd=workspace, check=True, capture_output=True,
                              text=True).stdout
    finally:
        shutil.rmtree(workspace)


FAILURES = []


def installed(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True,
                          text=True)
    return "install ok installed" in done.stdout


def check_deb_input(source, build_dir):
    """The input `deb`: the package made from this build is installed with apt, and the report
    runs as the installed program. apt needs root, so elsewhere (and where Ladeuhr is installed
    already) the case is left out; it is removed again afterwards."""
    if os.geteuid() != 0 or not shutil.which("apt-get") or not shutil.which("cpack"):
        print("deb: left out, installing a package needs root and apt")
        return
    if installed("ladeuhr"):
        print("deb: left out, ladeuhr is installed on this machine already")
        return
    scratch = tempfile.mkdtemp(prefix="ladeuhr-deb-")
    try:
        subprocess.run(["cpack", "-G", "DEB", "--config",
                        os.path.join(build_dir, "CPackConfig.cmake"), "-B", scratch],
                       check=True, capture_output=True)
        deb = [name for name in os.listdir(scratch) if name.endswith(".deb")]
        check(len(deb) == 1, "cpack makes one package")
        # No build folder: the step must not fall back to building.
        result = run_case(source, build_dir, "deb", {
            "deb": deb[0], "build-dir": os.path.join(scratch, "kein-build"),
            "paths": "dist", "args": "--budget 0:00:30", "junit": "ladeuhr.xml",
        }, copies={deb[0]: os.path.join(scratch, deb[0])})
        check(result["code"] == 0, "the installed program's report passes")
        check(result["program"] == "/usr/bin/ladeuhr", "the step runs the installed program")
        check(installed("ladeuhr"), "the package is installed")
        check("ladeuhr.xml" in result["files"], "the installed program writes the JUnit file")
        check("Gesamt" in result["summary"], "the installed program writes the step summary")
        check(not os.path.exists(os.path.join(scratch, "kein-build")), "nothing is built")
    finally:
        if installed("ladeuhr"):
            subprocess.run(["dpkg", "--remove", "ladeuhr"], capture_output=True)
        shutil.rmtree(scratch)


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print(f"FAIL: {what}", file=sys.stderr)


def run_case(source, build_dir, name, inputs, files=None, copies=None):
    workspace = tempfile.mkdtemp(prefix="ladeuhr-action-")
    try:
        make_site(workspace)
        for path, text in (files or {}).items():
            with open(os.path.join(workspace, path), "w", encoding="utf-8") as file:
                file.write(text)
        for path, original in (copies or {}).items():
            shutil.copy(original, os.path.join(workspace, path))
        runner = Runner(source, workspace, dict({"build-dir": build_dir}, **inputs))
        code = runner.run()
        result = {
            "code": code,
            "program": runner.steps.get("install", {}).get("program", ""),
            "outputs": runner.outputs(),
            "summary": runner.summary_text(),
            "log": runner.log,
            "files": {path: open(os.path.join(workspace, path), "rb").read()
                      for path in ("ladeuhr.xml", "ladeuhr.html", "ladeuhr.json", "pwned")
                      if os.path.exists(os.path.join(workspace, path))},
        }
        print(f"{name}: exit {code}, outputs {result['outputs']}")
        return result
    finally:
        shutil.rmtree(workspace)


def main():
    source, build_dir = (os.path.abspath(arg) for arg in sys.argv[1:3])

    # Within its budgets, with every document and a config file: the step passes, the outputs
    # name the files, and the summary is there without a single annotation.
    held = run_case(source, build_dir, "held", {
        "paths": "dist",
        "config": "ladeuhr.json.conf",
        "junit": "ladeuhr.xml", "html": "ladeuhr.html", "json": "ladeuhr.json",
    }, {"ladeuhr.json.conf": '{"profile": "Chrome Fast 4G", "budget": "0:00:30"}'})
    check(held["code"] == 0, "a report within its budget passes")
    check(held["outputs"]["exit-code"] == "0", "the exit-code output is 0")
    check(held["outputs"]["junit"] == "ladeuhr.xml", "the junit output names the file")
    check(held["outputs"]["html"] == "ladeuhr.html", "the html output names the file")
    check(held["outputs"]["json"] == "ladeuhr.json", "the json output names the file")
    check(set(held["files"]) == {"ladeuhr.xml", "ladeuhr.html", "ladeuhr.json"},
          "every document asked for is written")
    if "ladeuhr.xml" in held["files"]:
        suite = ElementTree.fromstring(held["files"]["ladeuhr.xml"])
        check(suite.find(".//testcase") is not None, "the JUnit file holds test cases")
    check("Chrome Fast 4G" in held["summary"], "the summary names the config file's profile")
    check("::error" not in held["log"], "no annotation when every budget holds")

    # Over a budget, with a profile name that needs quoting: the step fails with 1 and still
    # tells later steps so, with one annotation and the verdict in the summary.
    over = run_case(source, build_dir, "over", {
        "paths": "dist",
        "args": '--profile "Modem 14,4 kBit" --budget 0:00:01',
        "junit": "ladeuhr.xml",
    })
    check(over["code"] == 1, "a report over its budget fails the step with 1")
    check(over["outputs"]["exit-code"] == "1", "the exit-code output is 1")
    check(over["outputs"]["html"] == "", "an html output only when one was asked for")
    check("ladeuhr.xml" in over["files"], "the JUnit file is written over the budget too")
    check("Modem 14,4 kBit" in over["summary"], "the quoted profile name reaches the report")
    check(over["log"].count("::error title=Ladeuhr::") == 1, "one annotation for the total")
    check("überschritten" in over["summary"], "the summary names the exceeded budget")

    # Page mode with a root and a budget file: the picture is over its size per type.
    pages = run_case(source, build_dir, "pages", {
        "pages": "dist/index.html",
        "root": "dist",
        "budget-file": "budget.json",
        "args": '--profile "Chrome Slow 4G"',
    }, {"budget.json": '[{"path": "/*", "resourceSizes": [{"resourceType": "image", '
                       '"budget": 10}]}]'})
    check(pages["code"] == 1, "a page over its budget file fails the step with 1")
    check("::error title=Ladeuhr::" in pages["log"], "the budget file's limit is annotated")
    check("Budgetdatei" in pages["summary"], "the summary names the budget file's verdict")

    # Text in an input is data: a command substitution is passed on as words, never run; here
    # they are paths that are not there.
    hostile = run_case(source, build_dir, "hostile", {
        "paths": "dist",
        "args": "$(touch pwned) `touch pwned`",
    })
    check(hostile["code"] == 2, "paths that are not there fail the step with 2")
    check(hostile["outputs"]["exit-code"] == "2", "the exit-code output is 2")
    check("pwned" not in hostile["files"], "no input is run as a command")

    # A path that is not there: measured what there is, named, exit 2.
    missing = run_case(source, build_dir, "missing", {"paths": "dist nicht-da"})
    check(missing["code"] == 2, "a missing path fails the step with 2")
    check("::warning" in missing["log"], "a missing path is a warning annotation")

    # Against the JSON report of the same site with a smaller picture: the transfer size grew
    # past the growth budget, so the step fails with 1 and the summary shows the comparison.
    grown = run_case(source, build_dir, "grown", {
        "paths": "dist",
        "baseline": "old.json",
        "growth-budget": "5%",
    }, {"old.json": baseline_report(build_dir)})
    check(grown["code"] == 1, "growth past the budget fails the step with 1")
    check(grown["log"].count("::error title=Ladeuhr::") == 1, "one annotation for the growth")
    check("Gegenüber der Basis" in grown["summary"], "the summary shows the comparison")
    check("hero" in grown["summary"], "the summary names the file that grew")

    check_deb_input(source, build_dir)

    if FAILURES:
        print(f"{len(FAILURES)} checks failed", file=sys.stderr)
        return 1
    print("every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
