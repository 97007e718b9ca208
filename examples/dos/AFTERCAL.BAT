@rem AFTERCAL.BAT, after the call: Quillbox updates its mail base. QBREQ waits
@rem until the update has ended (and deleted QUILLBOX.DAT), so that the next
@rem logon never meets it, at most QBWAIT seconds (20 unless set).
@QBREQ UPDATE %QBWAIT%
