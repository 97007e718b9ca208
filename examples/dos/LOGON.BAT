@rem LOGON.BAT, at logon: the board has written QUILLBOX.DAT for the caller and
@rem runs this in its own directory before it shows QUILLBOX.BBS. QBREQ deletes
@rem the last logon's notices, asks Quillbox for this caller's and waits for
@rem it, at most QBWAIT seconds (20 unless set). After a timeout there is no
@rem notice at all, and the errorlevel is 1.
@QBREQ NOTICE %QBWAIT%
