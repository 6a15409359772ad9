"""A speech server for the screen reader that speaks nothing and writes each
utterance, one a line, to the file named by CPUIDVIEW_SPEECH_LOG: what a user
would hear, for the tests to read. It answers both the older and the newer
method names of the reader's speech-server interface.
Does not: play audio, nor pace say all as a real voice would (each piece is
logged at once and reported spoken)."""

import os

from orca import speechserver


def _log(kind, text):
    path = os.environ.get("CPUIDVIEW_SPEECH_LOG")
    if not path:
        return
    with open(path, "a", encoding="utf-8") as log:
        log.write("%s\t%s\n" % (kind, str(text).replace("\n", "\\n")))


class SpeechServer(speechserver.SpeechServer):
    _server = None

    @staticmethod
    def getFactoryName():
        return "Speech log"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer._get()]

    @staticmethod
    def _get():
        if SpeechServer._server is None:
            SpeechServer._server = SpeechServer()
        return SpeechServer._server

    @staticmethod
    def getSpeechServer(info=None):
        return SpeechServer._get()

    get_speech_server = getSpeechServer

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._server = None

    def getInfo(self):
        return ["Speech log", "speech-log"]

    get_info = getInfo

    def getVoiceFamilies(self):
        return []

    def list_output_modules(self):
        return []

    def getOutputModule(self):
        return ""

    def setOutputModule(self, module):
        pass

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            _log("speak", text)

    def speakCharacter(self, character, acss=None):
        _log("char", character)

    speak_character = speakCharacter

    def speakKeyEvent(self, event, acss=None):
        name = getattr(event, "event_string", None) or getattr(event, "keyval_name", "")
        _log("key", name)

    speak_key_event = speakKeyEvent

    def sayAll(self, utteranceIterator, progressCallback):
        for context, _acss in utteranceIterator:
            _log("sayall", context.utterance)
            progressCallback(context, speechserver.SayAllContext.PROGRESS)
        _log("sayall-end", "")
        if "context" in locals():
            progressCallback(context, speechserver.SayAllContext.COMPLETED)

    say_all = sayAll

    def stop(self):
        pass

    def shutdown(self):
        pass

    def reset(self, text=None, acss=None):
        pass

    def updateCapitalizationStyle(self):
        pass

    def updatePunctuationLevel(self):
        pass

    def increaseSpeechRate(self, step=5):
        pass

    def decreaseSpeechRate(self, step=5):
        pass

    def increaseSpeechPitch(self, step=0.5):
        pass

    def decreaseSpeechPitch(self, step=0.5):
        pass

    def increaseSpeechVolume(self, step=0.5):
        pass

    def decreaseSpeechVolume(self, step=0.5):
        pass
